/*
 * Fills a non-modal dialog with one text browser. Each setter replaces the whole content, and
 * plainText reads it back from the browser.
 */
#include "ui/text_window.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace kalvo {

TextWindow::TextWindow(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setModal(false);
    m_browser = new QTextBrowser(this);
    // Links open nothing: the help is read here, offline.
    m_browser->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(900, 700);
}

void TextWindow::setMarkdown(const QString& text) {
    m_browser->setMarkdown(text);
}

void TextWindow::setHtml(const QString& text) {
    m_browser->setHtml(text);
}

void TextWindow::setPlainText(const QString& text) {
    // Markup is not interpreted here: "<b>" appears as typed, where setHtml would take it as a
    // tag.
    m_browser->setPlainText(text);
}

QString TextWindow::plainText() const {
    return m_browser->toPlainText();
}

}  // namespace kalvo
