/*
 * Reads documents from files or from UTF-8 text, and writes or serialises them with libxml2. A
 * quiet_errors guard silences libxml2's diagnostics for the span of each call. Every read passes
 * through adopt_parsed, so a document without a root element is freed and reported as null, the
 * same as a parse failure. File writes go through platform::replace_file, whose callback saves to
 * the descriptor it is handed. In-memory serialisation shares save_to_memory, and document_xml
 * then puts a declaration in front, built from the document's own version and encoding.
 */
#include "tagtree/xml_io.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/base/file_replace.h"

namespace vex::tt {

namespace {

// Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR, XML_PARSE_DTDVALID,
// XML_PARSE_XINCLUDE or XML_PARSE_HUGE: each would load other files or lift the limits.
// White space between elements carries no data in these documents.
constexpr int parse_options =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// XML_SAVE_FORMAT indents the saved output; the blank text this adds between elements is what
// XML_PARSE_NOBLANKS drops on the next read.
constexpr int save_options = XML_SAVE_FORMAT;

// Installed as the structured handler while a quiet_errors guard lives; it discards every error it
// receives.
void ignore_error(void* /*context*/, xmlErrorPtr /*error*/) {}

// Some messages (an unknown XPath function, for one) bypass the structured channel.
void ignore_message(void* /*context*/, const char* /*format*/, ...) {}

// A parsed document, as long as it has a root element.
std::shared_ptr<xml_doc> adopt_parsed(xmlDocPtr doc) {
    // adopt already turns a null parse result into null. An owner whose document has no root is
    // dropped here instead, and dropping it frees the document.
    std::shared_ptr<xml_doc> owner = xml_doc::adopt(doc);
    return owner && xmlDocGetRootElement(owner->get()) != nullptr ? owner : nullptr;
}

// Closes the descriptor when it leaves scope, which covers the early return in read_file; copying
// is deleted so the descriptor is closed once only.
class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor() { close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Already closed counts as success. fd_ becomes -1 before the result is reported, so the
    // destructor never retries a close that failed.
    bool close() {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// A null encoding leaves the choice to libxml2. The context is closed even when saving failed, so
// it is always freed; close flushes buffered output, so its result counts as well.
bool write_document(xmlDocPtr doc, int fd) {
    const char* encoding = reinterpret_cast<const char*>(doc->encoding);
    xmlSaveCtxtPtr save = xmlSaveToFd(fd, encoding, save_options);
    if (save == nullptr) {
        return false;
    }
    const bool written = xmlSaveDoc(save, doc) >= 0;
    const bool flushed = xmlSaveClose(save) >= 0;
    return written && flushed;
}

// Serialises with libxml2's saver into memory, UTF-8, without a declaration.
template <class Save>
std::optional<std::string> save_to_memory(Save save_call) {
    // The buffer is freed on every path once it exists, after the string has copied its bytes. The
    // text is kept only when both the save call and the close succeed, because close flushes
    // pending output into the buffer.
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", save_options | XML_SAVE_NO_DECL);
    if (save != nullptr) {
        const bool written = save_call(save) >= 0;
        if (xmlSaveClose(save) >= 0 && written) {
            text.emplace(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                         static_cast<std::size_t>(xmlBufferLength(buffer)));
        }
    }
    xmlBufferFree(buffer);
    return text;
}

}  // namespace

// Records the current handlers and contexts before replacing them, so the destructor can put them
// back; nested guards therefore restore in the reverse order of their construction.
quiet_errors::quiet_errors()
    : previous_(xmlStructuredError),
      previous_context_(xmlStructuredErrorContext),
      previous_generic_(xmlGenericError),
      previous_generic_context_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, ignore_error);
    xmlSetGenericErrorFunc(nullptr, ignore_message);
}

quiet_errors::~quiet_errors() {
    xmlSetGenericErrorFunc(previous_generic_context_, previous_generic_);
    xmlSetStructuredErrorFunc(previous_context_, previous_);
}

std::shared_ptr<xml_doc> read_file(const std::string& path) {
    // O_NONBLOCK keeps open from blocking on a FIFO path. fstat then rejects anything that is not
    // a regular file before libxml2 reads from it.
    file_descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    quiet_errors quiet;
    // xmlReadFd leaves the descriptor open; file_descriptor closes it when read_file returns.
    return adopt_parsed(xmlReadFd(fd.get(), path.c_str(), nullptr, parse_options));
}

std::shared_ptr<xml_doc> read_text(const std::string& utf8) {
    // xmlReadMemory takes its size as an int, so longer text is refused rather than cut short by
    // the cast.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    quiet_errors quiet;
    // Without a named encoding libxml2 reads UTF-8; IGNORE_ENC keeps a declaration from
    // claiming otherwise.
    return adopt_parsed(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr,
                                      parse_options | XML_PARSE_IGNORE_ENC));
}

bool write_file(xmlDocPtr doc, const std::string& path) {
    // The callback writes to whatever descriptor replace_file supplies; only
    // replace_result::written counts as success.
    return platform::replace_file(path, [doc](int fd) {
               quiet_errors quiet;
               return write_document(doc, fd);
           }) == platform::replace_result::written;
}

std::optional<std::string> document_xml(xmlDocPtr doc) {
    quiet_errors quiet;
    const std::optional<std::string> body =
        save_to_memory([doc](xmlSaveCtxtPtr save) { return xmlSaveDoc(save, doc); });
    if (!body) {
        return std::nullopt;
    }
    // Example: version 1.0 and encoding ISO-8859-1 give <?xml version="1.0"
    // encoding="ISO-8859-1"?>, a newline, then the UTF-8 body. A missing version is written as
    // 1.0, and a missing encoding leaves that attribute out.
    std::string text = "<?xml version=\"";
    text += doc->version != nullptr ? reinterpret_cast<const char*>(doc->version) : "1.0";
    text += "\"";
    if (doc->encoding != nullptr) {
        text += " encoding=\"";
        text += reinterpret_cast<const char*>(doc->encoding);
        text += "\"";
    }
    text += "?>\n";
    return text + *body;
}

// xmlSaveTree writes the node together with its descendants; the flags in save_to_memory keep any
// declaration out.
std::optional<std::string> node_xml(xmlNodePtr node) {
    quiet_errors quiet;
    return save_to_memory([node](xmlSaveCtxtPtr save) { return xmlSaveTree(save, node); });
}

}  // namespace vex::tt
