// The library exports exactly the names of its interface: nothing from the log module, the
// lock classes or the C++ runtime, and nothing of the interface missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

TEST(Exports, DynamicSymbolTableMatchesTheList)
{
    std::set<std::string> expected;
    std::ifstream list(CAMAPI_EXPORTS_FILE);
    for (std::string name; std::getline(list, name);) {
        if (name.empty() || name[0] == '#')
            continue;
#if !defined(__LP64__)
        // The list is written for the 64-bit build; the 32-bit build's 64-bit handles are
        // `unsigned long long` in the decorated names.
        for (size_t at = name.find("unsigned long"); at != std::string::npos;
             at = name.find("unsigned long", at + 18))
            name.replace(at, 13, "unsigned long long");
#endif
        expected.insert(name);
    }
    ASSERT_FALSE(expected.empty());

    // Demangled, so the C++ names read as in the list: "Orvu::GetInitFlg()".
    std::set<std::string> actual;
    FILE* nm = popen("nm -D -C --defined-only '" CAMAPI_LIBRARY "'", "r");
    ASSERT_NE(nm, nullptr);
    char line[1024];
    while (fgets(line, sizeof line, nm) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>", the name possibly holding blanks.
        size_t type = text.find(' ');
        size_t name = type == std::string::npos ? type : text.find(' ', type + 1);
        if (name != std::string::npos)
            actual.insert(text.substr(name + 1));
    }
    pclose(nm);

    for (const std::string& name : expected)
        EXPECT_TRUE(actual.count(name)) << "missing export " << name;
    for (const std::string& name : actual)
        EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
}
