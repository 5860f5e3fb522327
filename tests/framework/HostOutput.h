// HostOutput: captures the host message lines a piece of framework code writes.
//
// Used by the framework and bridge tests, which compare the exact lines on
// standard output and standard error.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace hostoutput {

struct Output {
    std::string out;
    std::string err;
};

//! Runs action and returns what it wrote to standard output and standard error.
inline Output capture(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    Output output;
    output.err = testing::internal::GetCapturedStderr();
    output.out = testing::internal::GetCapturedStdout();
    return output;
}

//! Console log lines carry the time; tests compare them with "TIME" in its place.
inline std::string withoutTimes(const std::string& text) {
    static const QRegularExpression time("\\t\\d\\d:\\d\\d:\\d\\d\\t");
    return QString::fromStdString(text).replace(time, "\tTIME\t").toStdString();
}

} // namespace hostoutput
