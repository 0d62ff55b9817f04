#pragma once

// Just enough of PDF to check what a printed file holds: its page count and the text drawn
// on each page, for files written by Qt's PDF printer (compressed streams, a Unicode map per
// font). Pages are taken from the page tree and their texts from their own content streams,
// so pictures and embedded fonts never count as text.

#include <QString>
#include <QStringList>

namespace pdf_test {

struct pdf_content {
    int pages = 0;
    QStringList page_texts;  // in page order
};

// Reads `path`; an empty result when it cannot be read.
pdf_content read_pdf(const QString& path);

}  // namespace pdf_test
