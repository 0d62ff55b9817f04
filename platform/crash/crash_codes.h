#pragma once
// The exception codes reported for fatal signals. The error-report program and the server
// receive the code as an unsigned decimal; the values are the ones the same faults carry on the
// client's other platform, so reports from both read alike:
//
//   SIGSEGV                  0xC0000005  access violation
//   SIGBUS                   0xC0000006  in-page error
//   SIGILL                   0xC000001D  illegal instruction
//   SIGFPE (integer)         0xC0000094  integer divide by zero
//   SIGFPE (floating point)  0xC0000090  floating-point invalid operation
//   SIGABRT                  0x40000015  fatal application exit (abort)
//   uncaught C++ exception   0xE06D7363  C++ exception
//   any other signal         0xE0000000 + the signal number

#include <csignal>
#include <cstdint>

namespace crash {

constexpr uint32_t kCodeAccessViolation = 0xC0000005;
constexpr uint32_t kCodeInPageError = 0xC0000006;
constexpr uint32_t kCodeIllegalInstruction = 0xC000001D;
constexpr uint32_t kCodeIntegerDivideByZero = 0xC0000094;
constexpr uint32_t kCodeFloatInvalid = 0xC0000090;
constexpr uint32_t kCodeAbort = 0x40000015;
constexpr uint32_t kCodeCppException = 0xE06D7363;

constexpr uint32_t exception_code_for(int signal_number, int signal_code) {
    switch (signal_number) {
        case SIGSEGV: return kCodeAccessViolation;
        case SIGBUS: return kCodeInPageError;
        case SIGILL: return kCodeIllegalInstruction;
        case SIGFPE:
            return signal_code == FPE_INTDIV || signal_code == FPE_INTOVF ? kCodeIntegerDivideByZero
                                                                          : kCodeFloatInvalid;
        case SIGABRT: return kCodeAbort;
        default: return 0xE0000000u + static_cast<uint32_t>(signal_number);
    }
}

}  // namespace crash
