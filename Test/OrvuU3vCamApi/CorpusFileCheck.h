// The first step of a GoogleTest test of a listed corpus file, for its fixture's SetUp: skips
// without the corpus folder, fails on a listed file that is missing, unreadable or empty.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestSdk.h"

inline void RequireCorpusFile(const std::string& folder, const std::string& name)
{
    std::string reason;
    switch (CheckCorpusFile(folder, name, reason)) {
    case CorpusFile::FolderAbsent:
        GTEST_SKIP() << reason;
    case CorpusFile::Unusable:
        FAIL() << reason;
    case CorpusFile::Ready:
        break;
    }
}
