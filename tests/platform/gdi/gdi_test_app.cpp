#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

// One application object for the whole program, made on the main thread: fonts, printers
// and widgets need it.
class application_environment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "gdi_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new application_environment);

}  // namespace
