// Formula operators, precedence and functions in integer and float arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

// Escapes only the three characters that would break the text of the Formula element, so formulas
// like "1 << 4" or "0 && 1 / 0" can be written plainly in the case tables. For example "1 << 4"
// becomes "1 &lt;&lt; 4". Quotes are kept as they are because the formula is element text, not an
// attribute.
std::string xmlEscape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else r += c;
    }
    return r;
}

// X = 7, Y = -3 (integers), F = 2.5 (float), constant C = 10, expression D = X + C.
std::string knife(const char* kind, const std::string& formula)
{
    // Builds a description holding a single knife K of the given kind, either "IntSwissKnife" or
    // "SwissKnife", around the escaped formula. X also states Min 1, Max 9 and Inc 2 for the
    // X.Min, X.Max and X.Inc cases. M holds 33, which is Mono16's value, so "M = M.Entry.Mono16"
    // is true.
    return Describe(std::string(R"(
<Integer Name="X"><Value>7</Value><Min>1</Min><Max>9</Max><Inc>2</Inc></Integer>
<Enumeration Name="M"><EnumEntry Name="Mono8"><Value>17</Value></EnumEntry>
  <EnumEntry Name="Mono16"><Value>33</Value></EnumEntry><Value>33</Value></Enumeration>
<Integer Name="Y"><Value>-3</Value></Integer>
<Float Name="F"><Value>2.5</Value></Float>
<)") + kind + R"( Name="K">
  <pVariable Name="X">X</pVariable><pVariable Name="Y">Y</pVariable><pVariable Name="F">F</pVariable><pVariable Name="M">M</pVariable>
  <Constant Name="C">10</Constant><Expression Name="D">X + C</Expression>
  <Formula>)" + xmlEscape(formula) + R"(</Formula>
</)" + kind + ">");
}

// A formula paired with the integer K must return for it.
struct IntCase {
    const char* formula;
    int64_t expected;
};

TEST(Formula, IntegerOperatorsAndPrecedence)
{
    // Some results show the grammar. "2 ** 3 ** 2" = 512 means 2 ** 9, so ** groups right to left.
    // "-2 ** 2" = -4 means unary minus binds looser than **. "-7 / 2" = -3 truncates toward zero.
    // "5 ^ 3" = 6 is XOR, not power. "0x10 + 010" = 26 reads 010 as decimal ten. "X >= 7 || 1 / 0"
    // and "0 && 1 / 0" never divide. "C * 2 + D" = 20 + 17 = 37. "X.Min + X.Max * 10 + X.Inc *
    // 100" = 1 + 90 + 200 = 291.
    const IntCase cases[] = {
        {"1 + 2 * 3", 7},         {"(1 + 2) * 3", 9},        {"2 ** 3 ** 2", 512},
        {"-2 ** 2", -4},          {"7 / 2", 3},              {"-7 / 2", -3},
        {"7 % 3", 1},             {"1 << 4 | 1", 17},        {"0xF0 >> 4 & 3", 3},
        {"5 ^ 3", 6},             {"~0", -1},                {"X = 7 && Y <> 3", 1},
        {"X > 5 ? 10 : 20", 10},  {"X < 5 ? 10 : Y < 0 ? 30 : 40", 30},
        {"3 <= 2", 0},            {"3 >= 3", 1},             {"1 || 0 && 0", 1},
        {"ABS(Y)", 3},            {"SGN(Y)", -1},            {"NEG(X)", -7},
        {"C * 2 + D", 37},        {"X >= 7 || 1 / 0", 1},    {"0 && 1 / 0", 0},
        {"1 + 2 = 3", 1},         {"0x10 + 010", 26},        {"X - Y - 1", 9},
        {"2 * 3 % 4", 2},         {"(X & 1) = 1", 1},        {"!0", 1},
        {"X.Min + X.Max * 10 + X.Inc * 100", 291},           {"X.Value", 7},
        {"M = M.Entry.Mono16", 1}, {"M.Mono8", 17},
    };
    // Each formula gets a map of its own, so a failing case cannot disturb the next one; the trace
    // names the formula that failed.
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.formula);
        // No port is connected, because every input is a literal node value and no register is
        // read.
        CNodeMapRef map = LoadMap(knife("IntSwissKnife", c.formula), nullptr);
        CIntegerPtr k = map._GetNode("K");
        EXPECT_EQ(k->GetValue(), c.expected);
    }
}

// A formula paired with the double K must return for it.
struct FloatCase {
    const char* formula;
    double expected;
};

TEST(Formula, FloatFunctions)
{
    // "X / 2" = 3.5 shows that a float knife divides in floating point even with integer operands.
    // "ROUND(3.14159, 2)" takes a count of decimal places. "7 % 2.5" = 7 - 2 * 2.5 = 2 shows %
    // also works on fractions. "1.5e1 + .5" covers exponent and leading-dot literals.
    const FloatCase cases[] = {
        {"X / 2", 3.5},          {"F * 2", 5.0},           {"SQRT(16)", 4.0},
        {"TRUNC(-2.7)", -2.0},   {"FLOOR(-2.5)", -3.0},    {"CEIL(2.1)", 3.0},
        {"ROUND(2.5)", 3.0},     {"ROUND(3.14159, 2)", 3.14}, {"EXP(0)", 1.0},
        {"LN(E)", 1.0},          {"LG(1000)", 3.0},        {"SIN(0) + COS(0)", 1.0},
        {"ATAN(1) * 4", M_PI},   {"ASIN(1)", M_PI / 2},    {"ACOS(1)", 0.0},
        {"TAN(0)", 0.0},         {"2 ** 0.5", std::sqrt(2.0)}, {"1.5e1 + .5", 15.5},
        {"ABS(-F)", 2.5},        {"7 % 2.5", 2.0},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.formula);
        CNodeMapRef map = LoadMap(knife("SwissKnife", c.formula), nullptr);
        CFloatPtr k = map._GetNode("K");
        // The 1e-9 tolerance absorbs rounding in the library functions and in M_PI.
        EXPECT_NEAR(k->GetValue(), c.expected, 1e-9);
    }
}

TEST(Formula, IntegerKnifeTakesFloatResultsTruncated)
{
    // F * 3 = 7.5 is computed in floating point, and the integer knife turns it into 7 by dropping
    // the fraction.
    CNodeMapRef map = LoadMap(knife("IntSwissKnife", "F * 3"), nullptr);
    EXPECT_EQ(CIntegerPtr(map._GetNode("K"))->GetValue(), 7);
}

TEST(Formula, DivisionByZero)
{
    // Integer arithmetic reports it; double arithmetic gives IEEE infinity.
    CNodeMapRef map = LoadMap(knife("IntSwissKnife", "X / (Y + 3)"), nullptr);
    // Y + 3 is 0, so the formula divides by zero. Loading succeeded, and the error appears only
    // when the value is read.
    try {
        CIntegerPtr(map._GetNode("K"))->GetValue();
        FAIL() << "no exception";
    } catch (const GenICam::GenericException& e) {
        // The message must name both the problem and the node, quoted as 'K'.
        EXPECT_NE(std::string(e.GetDescription()).find("division by zero"), std::string::npos);
        EXPECT_NE(std::string(e.GetDescription()).find("'K'"), std::string::npos);
    }
    // A literal zero divisor after % also loads and fails only on read.
    CNodeMapRef mod = LoadMap(knife("IntSwissKnife", "X % 0"), nullptr);
    EXPECT_THROW(CIntegerPtr(mod._GetNode("K"))->GetValue(), GenICam::GenericException);
    // The same formula in a float knife gives 7 / 0 without any exception.
    CNodeMapRef fl = LoadMap(knife("SwissKnife", "X / (Y + 3)"), nullptr);
    EXPECT_TRUE(std::isinf(CFloatPtr(fl._GetNode("K"))->GetValue()));
}

TEST(Formula, ExpressionsThatUseEachOtherEndInAnError)
{
    // A and B are local expressions of K that refer to each other. Loading succeeds, and only
    // reading K ends in a LogicalErrorException about the cycle.
    CNodeMapRef map = LoadMap(Describe(R"(
<IntSwissKnife Name="K"><Expression Name="A">B + 1</Expression><Expression Name="B">A + 1</Expression>
  <Formula>A</Formula></IntSwissKnife>)"),
                              nullptr);
    try {
        CIntegerPtr(map._GetNode("K"))->GetValue();
        FAIL();
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("cycle"), std::string::npos);
    }
}

TEST(Formula, LinksThatFanOutEndInAnError)
{
    // Each level reads the next one twice: reading K0 would take 2^30 evaluations.
    std::string nodes;
    // K30 is the Integer 1 and every K_i is K_{i+1} read twice, so K_i = 2^(30 - i).
    const int levels = 30;
    for (int i = 0; i < levels; ++i)
        nodes += "<IntSwissKnife Name=\"K" + std::to_string(i) + "\"><pVariable Name=\"A\">K" + std::to_string(i + 1) +
                 "</pVariable><pVariable Name=\"B\">K" + std::to_string(i + 1) + "</pVariable><Formula>A + B</Formula></IntSwissKnife>\n";
    nodes += "<Integer Name=\"K" + std::to_string(levels) + "\"><Value>1</Value></Integer>";
    CNodeMapRef map = LoadMap(Describe(nodes), nullptr);
    try {
        CIntegerPtr(map._GetNode("K0"))->GetValue();
        FAIL();
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("fan out"), std::string::npos) << e.GetDescription();
    }
    // The access mode follows the same links, so it is refused too. K20, ten levels above K30,
    // reads 2^10 = 1024.
    EXPECT_THROW(map._GetNode("K0")->GetAccessMode(), GenICam::LogicalErrorException);
    // A node a few levels up still reads, and so does everything after the failure.
    EXPECT_EQ(CIntegerPtr(map._GetNode("K20"))->GetValue(), 1024);
}

TEST(Formula, LongFormulasAcrossManyNodesEndInAnError)
{
    // Each formula alone is allowed, but reading K0 would recurse through all of them at
    // once, far beyond a thread's stack.
    std::string plusZeros;
    // 1990 copies of "+0" give each formula 1991 operands.
    for (int i = 0; i < 1990; ++i) plusZeros += "+0";
    std::string nodes;
    // With 190 levels, reading K0 would nest about 190 × 1991 operands at once.
    const int levels = 190;
    for (int i = 0; i < levels; ++i)
        nodes += "<IntSwissKnife Name=\"K" + std::to_string(i) + "\"><pVariable Name=\"X\">K" + std::to_string(i + 1) +
                 "</pVariable><Formula>X" + plusZeros + "</Formula></IntSwissKnife>\n";
    nodes += "<Integer Name=\"K" + std::to_string(levels) + "\"><Value>1</Value></Integer>";
    CNodeMapRef map = LoadMap(Describe(nodes), nullptr);
    try {
        CIntegerPtr(map._GetNode("K0"))->GetValue();
        FAIL();
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_NE(std::string(e.GetDescription()).find("nest"), std::string::npos) << e.GetDescription();
    }
    // K189 only reaches K190, so its single level reads 1.
    EXPECT_EQ(CIntegerPtr(map._GetNode("K189"))->GetValue(), 1);
}

TEST(Formula, SyntaxErrorsNameTheNode)
{
    // These three inputs, unlike the runtime errors above, must be refused while loading: 100000
    // nested parentheses, 100000 unary minuses, and a flat chain of 5001 operands. The chain is
    // refused even though 1991 operands per formula loaded in the test above.
    std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    std::string unary = std::string(100000, '-') + "1";
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) chain += "+1";
    // The empty formula, an entry M does not have, and an attribute X does not have are load
    // errors as well.
    const std::string bad[] = {"1 +", "(1 + 2", "1 2", "FOO(1)", "UNKNOWN + 1", "1 ? 2", "SIN(1, 2)", "3 $ 4", "",
                               "M.Mono12", "X.Maximum",
                               deep, unary, chain};
    for (const std::string& f : bad) {
        // Only the first 40 characters go into the trace, so the 100000-character inputs do not
        // flood the output.
        SCOPED_TRACE(f.substr(0, 40));
        try {
            LoadMap(knife("IntSwissKnife", f), nullptr);
            FAIL() << "loaded";
        } catch (const GenICam::GenericException& e) {
            EXPECT_NE(std::string(e.GetDescription()).find("'K'"), std::string::npos) << e.GetDescription();
        }
    }
}

} // namespace
