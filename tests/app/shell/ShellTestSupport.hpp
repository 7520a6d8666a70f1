#pragma once

// The English translation installed while it lives, as a launch in English does.

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace kelvane::apptest {

class ScopedEnglish {
public:
    ScopedEnglish()
    {
        EXPECT_TRUE(translator_.load(":/i18n/kelvane_en.qm"));
        QCoreApplication::installTranslator(&translator_);
    }
    ~ScopedEnglish() { QCoreApplication::removeTranslator(&translator_); }
    ScopedEnglish(const ScopedEnglish&) = delete;
    ScopedEnglish& operator=(const ScopedEnglish&) = delete;

private:
    QTranslator translator_;
};

} // namespace kelvane::apptest
