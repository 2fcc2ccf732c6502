#pragma once

#include <string>
#include <vector>

namespace kalvo {

/// Sets libmseed up once per process, before its first use on any thread: its log lines go to
/// the LibmseedMessages of the thread that caused them (or nowhere), never to the terminal, and
/// the byte-order and encoding overrides it would otherwise take from environment variables are
/// fixed to "none", so that every reader decodes alike and no thread races to set them.
void prepareLibmseed();

class LibmseedMessages;
/// Hands one line of libmseed's log to this thread's collector (the log function calls it).
void collectLibmseedLine(const char* line);

/// While it lives, collects the lines libmseed logs on this thread (they nest: the innermost
/// collects).
class LibmseedMessages {
  public:
    LibmseedMessages();
    ~LibmseedMessages();
    LibmseedMessages(const LibmseedMessages&) = delete;
    LibmseedMessages& operator=(const LibmseedMessages&) = delete;

    /// The lines collected so far, trimmed; the collection starts again empty.
    std::vector<std::string> take();

  private:
    friend void collectLibmseedLine(const char* line);
    std::vector<std::string> m_lines;
    LibmseedMessages* m_previous = nullptr;
};

}  // namespace kalvo
