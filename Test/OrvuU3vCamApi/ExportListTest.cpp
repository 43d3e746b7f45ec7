// The library exports exactly the names of its interface, nothing from the engine, the
// shared modules or the C++ runtime.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

TEST(Exports, DynamicSymbolTableMatchesTheInterface)
{
    std::set<std::string> expected;
    // The list holds one name per line; empty lines and lines starting with '#' are skipped.
    std::ifstream list(CAMLIB_EXPORTS_FILE);
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name[0] != '#')
            expected.insert(name);
    }
    ASSERT_FALSE(expected.empty());

    std::set<std::string> actual;
    // --defined-only leaves out the symbols the library imports, so only what it exports is
    // compared.
    FILE* nm = popen("nm -D --defined-only '" CAMLIB_LIBRARY "'", "r");
    ASSERT_NE(nm, nullptr);
    char line[1024];
    while (fgets(line, sizeof(line), nm) != nullptr) {
        std::string text(line);
        // The name is the last space-separated field; on a line without a space, npos + 1 wraps to
        // 0 and the whole line is taken.
        size_t last = text.find_last_of(' ');
        std::string name = text.substr(last + 1);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty())
            actual.insert(name);
    }
    pclose(nm);

    // Both directions are checked, so a missing export and an extra export each fail the test.
    for (const std::string& name : expected)
        EXPECT_TRUE(actual.count(name)) << "missing export " << name;
    for (const std::string& name : actual)
        EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
}
