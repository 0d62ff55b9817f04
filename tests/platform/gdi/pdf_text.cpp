/*
 * Reads a PDF file far enough to check printed output: it counts the pages and rebuilds the text
 * of each text-showing stream. streams collects every stream body and inflates the Flate ones with
 * zlib. unicode_map turns the bfchar and bfrange sections found among those streams into a
 * glyph-code map. read_pdf then reads each hex string of the content streams as 4-digit glyph
 * codes and looks them up. Text is read only from hex strings, in 2-byte codes.
 */
#include "tests/platform/gdi/pdf_text.h"

#include <zlib.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <vector>

namespace gdi_test {
namespace {

QByteArray inflate(const QByteArray& data) {
    QByteArray out;
    z_stream z{};
    // If zlib cannot start, the result is empty.
    if (inflateInit(&z) != Z_OK) {
        return out;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buffer[16384];
    int rc = Z_OK;
    // Inflates in 16 KB rounds until zlib returns anything other than Z_OK, meaning the end of the
    // stream or an error. Whatever was produced by then is returned.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = ::inflate(&z, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// Every stream of the file, inflated where it is compressed, in file order.
std::vector<QByteArray> streams(const QByteArray& pdf) {
    std::vector<QByteArray> result;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        // Skips the "stream" inside each "endstream".
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        // The stream's dictionary is the text from the last "<<" before the keyword, and
        // /FlateDecode is looked for there.
        const qsizetype dict = pdf.lastIndexOf("<<", at);
        qsizetype begin = at + 6;
        // The keyword is followed by CRLF or LF before the data begins.
        if (pdf.mid(begin, 2) == "\r\n") {
            begin += 2;
        } else if (pdf[begin] == '\n') {
            begin += 1;
        }
        const qsizetype end = pdf.indexOf("endstream", begin);
        // A stream without an end stops the scan and keeps the streams found so far.
        if (end < 0) {
            break;
        }
        const QByteArray body = pdf.mid(begin, end - begin);
        result.push_back(pdf.mid(dict, at - dict).contains("/FlateDecode") ? inflate(body) : body);
        at = end + 9;
    }
    return result;
}

// Glyph code -> text, from the bfchar and bfrange sections of the Unicode maps.
QMap<uint, QString> unicode_map(const std::vector<QByteArray>& all) {
    QMap<uint, QString> map;
    const auto text_of = [](const QString& hex) {
        QString s;
        // Destination text is UTF-16, 4 hex digits per unit, so <00410042> gives "AB".
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
            s += QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16)));
        }
        return s;
    };
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(QStringLiteral(
        "<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression element(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (const QByteArray& s : all) {
        const QString text = QString::fromLatin1(s);
        for (qsizetype at = 0; (at = text.indexOf(QStringLiteral("beginbfchar"), at)) >= 0;) {
            const qsizetype end = text.indexOf(QStringLiteral("endbfchar"), at);
            auto it = pair.globalMatch(text.mid(at, end - at));
            while (it.hasNext()) {
                const auto m = it.next();
                // Each bfchar pair maps one source code to its text.
                map[m.captured(1).toUInt(nullptr, 16)] = text_of(m.captured(2));
            }
            at = end;
        }
        for (qsizetype at = 0; (at = text.indexOf(QStringLiteral("beginbfrange"), at)) >= 0;) {
            const qsizetype end = text.indexOf(QStringLiteral("endbfrange"), at);
            auto it = range.globalMatch(text.mid(at, end - at));
            while (it.hasNext()) {
                const auto m = it.next();
                const uint first = m.captured(1).toUInt(nullptr, 16);
                const uint last = m.captured(2).toUInt(nullptr, 16);
                if (!m.captured(3).isEmpty()) {
                    const uint base = m.captured(3).toUInt(nullptr, 16);
                    // A range with one destination maps codes first..last to consecutive
                    // characters, so <0003> <0005> <0041> gives A, B and C for 3, 4 and 5.
                    for (uint code = first; code <= last; ++code) {
                        map[code] = QChar(static_cast<char16_t>(base + code - first));
                    }
                    continue;
                }
                // An array: one text per code.
                uint code = first;
                auto texts = element.globalMatch(m.captured(4));
                // Array elements are taken in order, stopping at the end of the range or of the
                // array.
                while (texts.hasNext() && code <= last) {
                    map[code++] = text_of(texts.next().captured(1));
                }
            }
            at = end;
        }
    }
    return map;
}

}  // namespace

pdf_content read_pdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray pdf = file.readAll();
    pdf_content content;
    // [^s] keeps /Type /Pages, the page tree, from being counted as a page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    content.pages = static_cast<int>(QString::fromLatin1(pdf).count(page));
    const std::vector<QByteArray> all = streams(pdf);
    const QMap<uint, QString> map = unicode_map(all);
    // Page contents: the streams that show text, in the order they were written.
    static const QRegularExpression shown(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (const QByteArray& s : all) {
        const QString text = QString::fromLatin1(s);
        // Text-showing streams contain BT. Map streams may contain it too, so any stream with
        // begincmap is left out.
        if (!text.contains(QStringLiteral("BT")) || text.contains(QStringLiteral("begincmap"))) {
            continue;
        }
        QString page_text;
        auto it = shown.globalMatch(text);
        while (it.hasNext()) {
            const QString hex = it.next().captured(1);
            for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
                // Codes missing from the map add nothing, since QMap::value gives an empty string.
                page_text += map.value(hex.mid(i, 4).toUInt(nullptr, 16));
            }
        }
        // Each matching stream becomes one entry, so with one content stream per page the entries
        // line up with the pages.
        content.page_texts << page_text;
    }
    return content;
}

}  // namespace gdi_test
