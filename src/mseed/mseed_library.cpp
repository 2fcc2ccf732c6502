/*
 * Routes libmseed's log lines to a collector on the calling thread and runs the library's one-time
 * setup. The two meet in a thread-local pointer: a collector saves the old value, installs itself
 * and puts the old value back when destroyed. Collectors must therefore be destroyed in reverse
 * order of construction, on the thread that made them.
 */
#include "mseed/mseed_library.h"

#include <libmseed.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace kalvo {

namespace {

thread_local LibmseedMessages* t_collector = nullptr;

void routeLibmseedLine(char* line) {
    collectLibmseedLine(line);
}

void keepRecord(char* record, int length, void* target) {
    auto* bytes = static_cast<std::vector<char>*>(target);
    // Copied because the buffer belongs to libmseed and the record is parsed after packing has
    // ended.
    bytes->assign(record, record + length);
}

void warmUp() {
    MSRecord* msr = msr_init(nullptr);
    if (!msr)
        return;
    int32_t sample = 0;
    std::strncpy(msr->network, "XX", sizeof msr->network - 1);
    std::strncpy(msr->station, "KALVO", sizeof msr->station - 1);
    std::strncpy(msr->channel, "HHZ", sizeof msr->channel - 1);
    msr->starttime = 0;
    msr->samprate = 1.0;
    msr->reclen = 256;
    msr->encoding = DE_INT32;
    msr->byteorder = 1;
    msr->datasamples = &sample;
    msr->numsamples = 1;
    msr->sampletype = 'i';
    std::vector<char> record;
    int64_t packed = 0;
    msr_pack(msr, keepRecord, &record, &packed, 1, 0);
    // The sample lives on the stack and msr_free would free it, so the pointer is cleared first.
    msr->datasamples = nullptr;
    msr_free(&msr);
    if (!record.empty()) {
        MSRecord* parsed = nullptr;
        msr_parse(record.data(), static_cast<int>(record.size()), &parsed, 0, 1, 0);
        msr_free(&parsed);
    }
}

}  // namespace

void collectLibmseedLine(const char* line) {
    if (!t_collector || !line)
        return;
    std::string text(line);
    // "text \n" is kept as "text"; a line of white space alone adds nothing.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (!text.empty())
        t_collector->m_lines.push_back(std::move(text));
}

void prepareLibmseed() {
    static std::once_flag once;
    std::call_once(once, [] {
        ms_loginit(routeLibmseedLine, "", routeLibmseedLine, "");
        // libmseed reads its environment variables on the first packing and the first parsing
        // and keeps what it found in globals: both happen here, on one thread, once.
        warmUp();
    });
}

LibmseedMessages::LibmseedMessages() : m_previous(t_collector) {
    // Runs before this object is installed, so lines logged during setup go to the enclosing
    // collector, if there is one.
    prepareLibmseed();
    t_collector = this;
}

LibmseedMessages::~LibmseedMessages() {
    t_collector = m_previous;
}

std::vector<std::string> LibmseedMessages::take() {
    std::vector<std::string> lines;
    lines.swap(m_lines);
    return lines;
}

}  // namespace kalvo
