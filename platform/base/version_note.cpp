// The version record of the binary this object is linked into (see file_version.h). The
// build forces it into every program and plug-in that links the platform library, through
// the symbol below; the numbers come from the project version.

#define QRX_TEXT(x) #x
#define QRX_EXPAND(x) QRX_TEXT(x)

asm(".pushsection .note.qrx.version,\"a\",@note\n"
    ".balign 4\n"
    ".globl qrx_version_note\n"
    ".hidden qrx_version_note\n"
    "qrx_version_note:\n"
    ".long 4\n"   // owner size, "QRX" and its NUL
    ".long 8\n"   // descriptor size, four 16-bit numbers
    ".long 1\n"   // type
    ".asciz \"QRX\"\n"
    ".balign 4\n"
    ".short " QRX_EXPAND(QRX_VERSION_MAJOR) "," QRX_EXPAND(QRX_VERSION_MINOR) ","
    QRX_EXPAND(QRX_VERSION_PATCH) "," QRX_EXPAND(QRX_VERSION_TWEAK) "\n"
    ".popsection\n");
