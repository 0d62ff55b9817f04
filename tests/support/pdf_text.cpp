/*
 * Reads a PDF's page count and per-page text by matching patterns on its raw bytes. read_pdf
 * splits the file into numbered objects, finds each catalog's /Pages root and walks /Kids down to
 * the leaf pages. For each page it builds, per font resource name, a glyph-code table from that
 * font's /ToUnicode stream. It then scans the page's content streams for Tf font switches and hex
 * strings, translating each four-digit code through the current font. Streams marked /FlateDecode
 * are inflated with zlib first.
 */
#include "tests/support/pdf_text.h"

#include <zlib.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <vector>

namespace pdf_test {
namespace {

QByteArray inflate(const QByteArray& data) {
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return out;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buffer[16384];
    int rc = Z_OK;
    // inflate returns Z_OK while more output may follow; Z_STREAM_END or any error stops the loop,
    // and output produced so far is kept.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = ::inflate(&z, Z_NO_FLUSH);
        // Bytes produced this round are the buffer size minus the space still free, e.g. 16384 -
        // 100 = 16284.
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// The numbered objects of the file, each as the text between "N 0 obj" and "endobj".
class pdf_objects {
public:
    explicit pdf_objects(const QByteArray& pdf) {
        static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
        // Latin-1 maps each byte to one character, so match offsets in `latin` are also byte
        // offsets into `pdf`.
        const QString latin = QString::fromLatin1(pdf);
        auto it = start.globalMatch(latin);
        while (it.hasNext()) {
            const auto m = it.next();
            const qsizetype end = pdf.indexOf("endobj", m.capturedEnd());
            // An object with no closing endobj ends the scan, and objects found before it are
            // kept.
            if (end < 0) {
                break;
            }
            // A later definition of the same number replaces the earlier one.
            objects_[m.captured(1).toInt()] = pdf.mid(m.capturedEnd(), end - m.capturedEnd());
        }
    }

    // The object's dictionary (everything before its stream).
    QString dictionary(int number) const {
        const QByteArray& object = objects_.value(number);
        const qsizetype at = object.indexOf("stream");
        return QString::fromLatin1(at < 0 ? object : object.left(at));
    }

    // The object's stream, inflated where it is compressed; empty when it has none.
    QByteArray stream(int number) const {
        const QByteArray& object = objects_.value(number);
        const qsizetype at = object.indexOf("stream");
        if (at < 0) {
            return {};
        }
        // Skip the 6-letter keyword and the CRLF or LF after it, so the body starts at its first
        // data byte.
        qsizetype begin = at + 6;
        if (object.mid(begin, 2) == "\r\n") {
            begin += 2;
        } else if (object.mid(begin, 1) == "\n") {
            begin += 1;
        }
        // Using the last endstream keeps the body whole even if those bytes happen to occur inside
        // compressed data.
        const qsizetype end = object.lastIndexOf("endstream");
        const QByteArray body = object.mid(begin, end - begin);
        return dictionary(number).contains(QStringLiteral("/FlateDecode")) ? inflate(body) : body;
    }

    QList<int> numbers() const { return objects_.keys(); }

private:
    QMap<int, QByteArray> objects_;
};

// The object numbers that "N 0 R" references in `text` name, in order.
QList<int> references(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("(\\d+)\\s+0\\s+R"));
    QList<int> numbers;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        numbers << it.next().captured(1).toInt();
    }
    return numbers;
}

// The part of `dictionary` that follows `key`: a reference, or an array or dictionary of them.
QString entry(const QString& dictionary, const QString& key) {
    // Each value ends at the first ']' or '>', so only flat arrays and dictionaries are captured
    // whole.
    const QRegularExpression value(QRegularExpression::escape(key) +
                                   QStringLiteral("\\s*(\\d+\\s+0\\s+R|\\[[^\\]]*\\]|<<[^>]*>>)"));
    const auto m = value.match(dictionary);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The pages of the page tree under `node`, in order.
void collect_pages(const pdf_objects& objects, int node, QList<int>& pages, int depth = 0) {
    const QString dict = objects.dictionary(node);
    // The [^s] makes "/Type /Page" match but not "/Type /Pages", so intermediate nodes are
    // recursed into rather than counted.
    static const QRegularExpression leaf(QStringLiteral("/Type\\s*/Page[^s]"));
    if (leaf.match(dict).hasMatch()) {
        pages << node;
        return;
    }
    // The depth limit stops the recursion on a /Kids chain that loops back on itself.
    if (depth > 32) {
        return;
    }
    for (const int kid : references(entry(dict, QStringLiteral("/Kids")))) {
        collect_pages(objects, kid, pages, depth + 1);
    }
}

// Glyph code -> text, from the bfchar and bfrange sections of a Unicode map.
QMap<uint, QString> unicode_map(const QByteArray& cmap) {
    QMap<uint, QString> map;
    const auto text_of = [](const QString& hex) {
        QString s;
        // Each four hex digits form one UTF-16 unit, e.g. "00480069" gives "Hi"; a trailing group
        // shorter than four is dropped.
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
            s += QChar(static_cast<char16_t>(hex.mid(i, 4).toUInt(nullptr, 16)));
        }
        return s;
    };
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(QStringLiteral(
        "<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression element(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const QString text = QString::fromLatin1(cmap);
    for (qsizetype at = 0; (at = text.indexOf(QStringLiteral("beginbfchar"), at)) >= 0;) {
        const qsizetype end = text.indexOf(QStringLiteral("endbfchar"), at);
        auto it = pair.globalMatch(text.mid(at, end - at));
        while (it.hasNext()) {
            const auto m = it.next();
            // A later mapping for the same code overwrites an earlier one.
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
                // Consecutive codes map to consecutive characters: <20> <22> <0041> gives 0x20 to
                // A, 0x21 to B and 0x22 to C.
                for (uint code = first; code <= last; ++code) {
                    map[code] = QChar(static_cast<char16_t>(base + code - first));
                }
                continue;
            }
            // An array: one text per code.
            uint code = first;
            auto texts = element.globalMatch(m.captured(4));
            // Stops at whichever runs out first, the array's entries or the code range.
            while (texts.hasNext() && code <= last) {
                map[code++] = text_of(texts.next().captured(1));
            }
        }
        at = end;
    }
    return map;
}

// The text a page's content streams show, each glyph read through its font's Unicode map.
QString page_text(const pdf_objects& objects, int page) {
    const QString dict = objects.dictionary(page);
    const QString resources_entry = entry(dict, QStringLiteral("/Resources"));
    const QList<int> resources = references(resources_entry);
    // With no reference, /Resources is taken as inline, so the page's own dictionary is searched
    // for /Font.
    const QString resource_dict = resources.isEmpty() ? dict : objects.dictionary(resources[0]);
    static const QRegularExpression font_name(QStringLiteral("/(\\w+)\\s+(\\d+)\\s+0\\s+R"));
    QMap<QString, QMap<uint, QString>> fonts;
    auto named = font_name.globalMatch(entry(resource_dict, QStringLiteral("/Font")));
    while (named.hasNext()) {
        const auto m = named.next();
        const QList<int> cmap = references(
            entry(objects.dictionary(m.captured(2).toInt()), QStringLiteral("/ToUnicode")));
        fonts[m.captured(1)] =
            cmap.isEmpty() ? QMap<uint, QString>() : unicode_map(objects.stream(cmap[0]));
    }

    // One pass finds both font selections such as "/F1 12 Tf" and hex strings, in stream order, so
    // each string is read with the font selected last.
    static const QRegularExpression shown(
        QStringLiteral("/(\\w+)\\s+[-\\d.]+\\s+Tf|<([0-9A-Fa-f]+)>"));
    QString text;
    const QMap<uint, QString>* font = nullptr;
    for (const int content : references(entry(dict, QStringLiteral("/Contents")))) {
        auto it = shown.globalMatch(QString::fromLatin1(objects.stream(content)));
        while (it.hasNext()) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                const auto found = fonts.constFind(m.captured(1));
                // An unknown font name clears the current font, so strings add nothing until a
                // known font is selected.
                font = found != fonts.constEnd() ? &found.value() : nullptr;
                continue;
            }
            const QString hex = m.captured(2);
            for (qsizetype i = 0; font != nullptr && i + 4 <= hex.size(); i += 4) {
                // A code missing from the table adds an empty string.
                text += font->value(hex.mid(i, 4).toUInt(nullptr, 16));
            }
        }
    }
    return text;
}

}  // namespace

pdf_content read_pdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const pdf_objects objects(file.readAll());
    QList<int> pages;
    // Objects are visited in ascending number, and every catalog found appends its page tree to
    // `pages`.
    for (const int number : objects.numbers()) {
        const QString dict = objects.dictionary(number);
        if (dict.contains(QStringLiteral("/Type /Catalog"))) {
            const QList<int> root = references(entry(dict, QStringLiteral("/Pages")));
            if (!root.isEmpty()) {
                collect_pages(objects, root[0], pages);
            }
        }
    }
    pdf_content content;
    content.pages = static_cast<int>(pages.size());
    for (const int page : pages) {
        content.page_texts << page_text(objects, page);
    }
    return content;
}

}  // namespace pdf_test
