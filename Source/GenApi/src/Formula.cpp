/*
 * Compiles formula text into a flat array of nodes and evaluates the resulting tree recursively.
 * The parser reads one token ahead, descends through precedence levels, resolves names to variable
 * slots through the caller's Resolver, and appends each node after its children. Compile records
 * the root index and its depth. Evaluate walks down from the root, reading variables through the
 * VariableReader. A value holds either int64 or double, and a mix of the two becomes double.
 */
#include "Formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GenApi/GCException.h"

namespace GenApi {

// NaN gives 0, values beyond the int64 range saturate, and the rest truncate toward zero: 1e19
// gives INT64_MAX and -3.7 gives -3.
int64_t Formula::Value::asInt() const
{
    if (!isFloat) return i;
    if (std::isnan(d)) return 0;
    // This bound is 2^63. Converting a double at or beyond it to int64 is undefined, so the value
    // saturates first.
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(d);
}

namespace {

enum TokKind { TEnd, TNum, TName, TOp, TLParen, TRParen, TComma };

struct Token {
    TokKind kind = TEnd;
    std::string text;
    Formula::Value num;
};

class Parser {
public:
    Parser(const std::string& text, const Formula::Resolver& resolve, const std::string& owner,
           std::vector<Formula::Node>& ops)
        : m_text(text), m_resolve(resolve), m_owner(owner), m_ops(ops)
    {
        // Primes the first token, so every parse method finds the current token in m_tok.
        next();
    }

    int32_t parseAll()
    {
        int32_t r = parseTernary();
        // Text left after a complete expression is an error: "1 2" fails at '2'.
        if (m_tok.kind != TEnd) fail("unexpected '" + m_tok.text + "'");
        return r;
    }

    int32_t depth(int32_t index) const { return m_depth[static_cast<size_t>(index)]; }

private:
    [[noreturn]] void fail(const std::string& what)
    {
        throw RUNTIME_EXCEPTION("Node '%s': formula '%s': %s", m_owner.c_str(), m_text.c_str(), what.c_str());
    }

    void next()
    {
        // c_str() ends in a NUL, so looking one or two characters past the last one reads '\0'
        // rather than beyond the string.
        const char* s = m_text.c_str();
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
        m_tok = Token();
        if (m_pos >= m_text.size()) return;
        char c = s[m_pos];
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && std::isdigit(static_cast<unsigned char>(s[m_pos + 1])))) {
            size_t start = m_pos;
            // Hexadecimal literals are always integers: "0xFF" gives 255.
            if (c == '0' && (s[m_pos + 1] == 'x' || s[m_pos + 1] == 'X')) {
                m_pos += 2;
                size_t digits = m_pos;
                while (std::isxdigit(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
                if (m_pos == digits) fail("bad hexadecimal number");
                m_tok.num = Formula::Value::Int(
                    static_cast<int64_t>(std::strtoull(m_text.substr(digits, m_pos - digits).c_str(), nullptr, 16)));
            } else {
                // A number is an integer unless it has a '.' or an exponent: "3" is an integer,
                // while "3." and "1e3" are doubles.
                bool isFloat = false;
                while (std::isdigit(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
                if (s[m_pos] == '.') {
                    isFloat = true;
                    ++m_pos;
                    while (std::isdigit(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
                }
                // The exponent is taken only when a digit, or a sign and a digit, follows. In
                // "2e", the 'e' is left for the next token.
                if ((s[m_pos] == 'e' || s[m_pos] == 'E') &&
                    (std::isdigit(static_cast<unsigned char>(s[m_pos + 1])) ||
                     ((s[m_pos + 1] == '+' || s[m_pos + 1] == '-') &&
                      std::isdigit(static_cast<unsigned char>(s[m_pos + 2]))))) {
                    isFloat = true;
                    m_pos += 2;
                    while (std::isdigit(static_cast<unsigned char>(s[m_pos]))) ++m_pos;
                }
                std::string t = m_text.substr(start, m_pos - start);
                if (isFloat) m_tok.num = Formula::Value::Float(std::strtod(t.c_str(), nullptr));
                else m_tok.num = Formula::Value::Int(static_cast<int64_t>(std::strtoull(t.c_str(), nullptr, 10)));
            }
            m_tok.kind = TNum;
            m_tok.text = m_text.substr(start, m_pos - start);
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = m_pos;
            while (std::isalnum(static_cast<unsigned char>(s[m_pos])) || s[m_pos] == '_' || s[m_pos] == '.') ++m_pos;
            m_tok.kind = TName;
            m_tok.text = m_text.substr(start, m_pos - start);
            return;
        }
        if (c == '(') { m_tok.kind = TLParen; m_tok.text = "("; ++m_pos; return; }
        if (c == ')') { m_tok.kind = TRParen; m_tok.text = ")"; ++m_pos; return; }
        if (c == ',') { m_tok.kind = TComma; m_tok.text = ","; ++m_pos; return; }
        // Two-character operators are listed first so that "**" or "<=" is not split into two
        // single operators.
        static const char* const ops[] = {"**", "<<", ">>", "<>", "<=", ">=", "&&", "||", "==", "!=",
                                          "+", "-", "*", "/", "%", "&", "|", "^", "~", "!", "=", "<",
                                          ">", "?", ":"};
        for (const char* op : ops) {
            size_t n = std::strlen(op);
            if (m_text.compare(m_pos, n, op) == 0) {
                m_tok.kind = TOp;
                m_tok.text = op;
                m_pos += n;
                return;
            }
        }
        fail(std::string("unexpected character '") + c + "'");
    }

    bool isOp(const char* op) const { return m_tok.kind == TOp && m_tok.text == op; }

    // A node's depth is one more than its deepest child, and a leaf has depth 1.
    int32_t add(Formula::Op op, int32_t a = -1, int32_t b = -1, int32_t c = -1)
    {
        // Evaluation recurses along the tree: keep it shallow enough for any stack.
        int32_t depth = 1;
        for (int32_t x : {a, b, c})
            if (x >= 0) depth = std::max(depth, m_depth[static_cast<size_t>(x)] + 1);
        // In "1+1+…+1", n additions reach depth n+1, so 2000 additions fail.
        if (depth > kMaxTreeDepth) fail("formula nests too deeply");
        m_depth.push_back(depth);
        Formula::Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        n.c = c;
        m_ops.push_back(n);
        return static_cast<int32_t>(m_ops.size() - 1);
    }

    // This counts the parser's own recursion through parseTernary and parseUnary. Each pair of
    // parentheses adds two levels on top of the outer two, so 100 nested pairs exceed the limit of
    // 200.
    struct Nesting {
        explicit Nesting(Parser& p) : m_p(p)
        {
            if (++m_p.m_nesting > kMaxNesting) m_p.fail("formula nests too deeply");
        }
        ~Nesting() { --m_p.m_nesting; }
        Parser& m_p;
    };

    int32_t parseTernary()
    {
        Nesting guard(*this);
        int32_t cond = parseBinary(0);
        // The branches recurse into parseTernary, so "a?b:c?d:e" parses as a?b:(c?d:e).
        if (isOp("?")) {
            next();
            int32_t t = parseTernary();
            if (!isOp(":")) fail("missing ':' of '?'");
            next();
            int32_t f = parseTernary();
            // a holds the condition, b the true branch and c the false branch.
            return add(Formula::Cond, cond, t, f);
        }
        return cond;
    }

    // Binary operators from loosest to tightest binding.
    struct BinOp { const char* text; Formula::Op op; int level; };
    // Comparison binds looser than shifts, and the bit operators bind looser than comparison, so
    // "1 | 2 = 2" is 1 | (2==2), which gives 1.
    static const BinOp* findBin(const Token& t, int level)
    {
        static const BinOp table[] = {
            {"||", Formula::LogOr, 0}, {"&&", Formula::LogAnd, 1}, {"|", Formula::BitOr, 2},
            {"^", Formula::BitXor, 3}, {"&", Formula::BitAnd, 4}, {"=", Formula::Eq, 5},
            {"==", Formula::Eq, 5}, {"<>", Formula::Ne, 5}, {"!=", Formula::Ne, 5},
            {"<", Formula::Lt, 6}, {">", Formula::Gt, 6}, {"<=", Formula::Le, 6},
            {">=", Formula::Ge, 6}, {"<<", Formula::Shl, 7}, {">>", Formula::Shr, 7},
            {"+", Formula::Add, 8}, {"-", Formula::Sub, 8}, {"*", Formula::Mul, 9},
            {"/", Formula::Div, 9}, {"%", Formula::Mod, 9},
        };
        if (t.kind != TOp) return nullptr;
        for (const BinOp& b : table)
            if (b.level == level && t.text == b.text) return &b;
        return nullptr;
    }

    int32_t parseBinary(int level)
    {
        // Levels run from 0 to 9; beyond that the unary operators take over. The loop makes each
        // level left-associative: "8-3-2" is (8-3)-2, which gives 3.
        if (level > 9) return parseUnary();
        int32_t lhs = parseBinary(level + 1);
        while (const BinOp* b = findBin(m_tok, level)) {
            next();
            int32_t rhs = parseBinary(level + 1);
            lhs = add(b->op, lhs, rhs);
        }
        return lhs;
    }

    int32_t parseUnary()
    {
        Nesting guard(*this);
        // Unary signs chain by recursion, and each sign adds one level of nesting.
        if (isOp("-")) { next(); return add(Formula::Neg, parseUnary()); }
        if (isOp("+")) { next(); return add(Formula::Pos, parseUnary()); }
        if (isOp("~")) { next(); return add(Formula::BitNot, parseUnary()); }
        if (isOp("!")) { next(); return add(Formula::LogNot, parseUnary()); }
        return parsePower();
    }

    // '**' binds tighter than the unary signs on its left and is right-associative.
    int32_t parsePower()
    {
        int32_t base = parsePrimary();
        if (isOp("**")) {
            next();
            // The exponent is parsed as a unary expression, so "**" is right-associative and takes
            // a sign: "2**3**2" gives 512, and "-2**2" gives -4.
            int32_t exponent = parseUnary();
            return add(Formula::Pow, base, exponent);
        }
        return base;
    }

    int32_t parsePrimary()
    {
        if (m_tok.kind == TNum) {
            int32_t n = add(Formula::Lit);
            m_ops[n].lit = m_tok.num;
            next();
            return n;
        }
        if (m_tok.kind == TLParen) {
            next();
            int32_t e = parseTernary();
            if (m_tok.kind != TRParen) fail("missing ')'");
            next();
            return e;
        }
        if (m_tok.kind == TName) {
            std::string name = m_tok.text;
            next();
            if (m_tok.kind == TLParen) return parseCall(name);
            // A resolved variable shadows the constants. PI and E are matched in any case, so "pi"
            // works too.
            int slot = m_resolve(name);
            if (slot >= 0) {
                int32_t n = add(Formula::Var);
                m_ops[n].slot = slot;
                return n;
            }
            std::string upper = toUpper(name);
            if (upper == "PI" || upper == "E") {
                int32_t n = add(Formula::Lit);
                m_ops[n].lit = Formula::Value::Float(upper == "PI" ? M_PI : M_E);
                return n;
            }
            fail("unknown name '" + name + "'");
        }
        if (m_tok.kind == TEnd) fail("unexpected end");
        fail("unexpected '" + m_tok.text + "'");
    }

    static std::string toUpper(std::string s)
    {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    int32_t parseCall(const std::string& name)
    {
        static const struct { const char* name; Formula::Op op; } funcs[] = {
            {"SGN", Formula::FnSgn}, {"NEG", Formula::FnNeg}, {"ATAN", Formula::FnAtan},
            {"COS", Formula::FnCos}, {"SIN", Formula::FnSin}, {"TAN", Formula::FnTan},
            {"ABS", Formula::FnAbs}, {"EXP", Formula::FnExp}, {"LN", Formula::FnLn},
            {"LG", Formula::FnLg}, {"SQRT", Formula::FnSqrt}, {"TRUNC", Formula::FnTrunc},
            {"FLOOR", Formula::FnFloor}, {"CEIL", Formula::FnCeil}, {"ROUND", Formula::FnRound},
            {"ASIN", Formula::FnAsin}, {"ACOS", Formula::FnAcos},
        };
        std::string upper = toUpper(name);
        next();  // '('
        std::vector<int32_t> args;
        // Empty parentheses give a call with no arguments.
        if (m_tok.kind != TRParen) {
            for (;;) {
                args.push_back(parseTernary());
                if (m_tok.kind == TComma) { next(); continue; }
                break;
            }
        }
        if (m_tok.kind != TRParen) fail("missing ')' after arguments of " + name);
        next();
        // PI() and E() are also accepted as calls with no arguments.
        if ((upper == "PI" || upper == "E") && args.empty()) {
            int32_t n = add(Formula::Lit);
            m_ops[n].lit = Formula::Value::Float(upper == "PI" ? M_PI : M_E);
            return n;
        }
        for (const auto& f : funcs) {
            if (upper != f.name) continue;
            // ROUND alone takes a second argument, the number of decimals.
            if (f.op == Formula::FnRound && args.size() == 2) return add(Formula::FnRound2, args[0], args[1]);
            if (args.size() != 1) fail("function " + name + " takes one argument");
            return add(f.op, args[0]);
        }
        fail("unknown function '" + name + "'");
    }

    // These members are references, so the parser must not outlive the text, resolver, owner name
    // or node vector it was given.
    const std::string& m_text;
    const Formula::Resolver& m_resolve;
    const std::string& m_owner;
    std::vector<Formula::Node>& m_ops;
    size_t m_pos = 0;
    Token m_tok;
    int m_nesting = 0;
    std::vector<int32_t> m_depth;
    static constexpr int kMaxNesting = 200;
    static constexpr int32_t kMaxTreeDepth = 2000;
};

} // namespace

void Formula::Compile(const std::string& text, const Resolver& resolve, const std::string& owner)
{
    // The text and owner are stored before parsing because the parser refers to these members,
    // including in its error messages.
    m_text = text;
    m_owner = owner;
    m_ops.clear();
    Parser p(m_text, resolve, m_owner, m_ops);
    m_root = p.parseAll();
    // The root's depth is the depth of the whole tree.
    m_treeDepth = p.depth(m_root);
}

Formula::Value Formula::Evaluate(bool floatMode, const VariableReader& read) const
{
    // A negative root index means no tree is available to evaluate.
    if (m_root < 0) throw RUNTIME_EXCEPTION("Node '%s': empty formula", m_owner.c_str());
    Value v = eval(m_root, floatMode, read);
    // In float mode, an expression that ended as an integer is still returned as a double.
    if (floatMode && !v.isFloat) return Value::Float(static_cast<double>(v.i));
    return v;
}

namespace {

// Square-and-multiply, wrapping modulo 2^64 through unsigned arithmetic. For 3**5: r becomes 3 and
// base 9, then base 81, then r is 3*81, which gives 243.
int64_t ipow(int64_t base, int64_t exp)
{
    int64_t r = 1;
    while (exp > 0) {
        if (exp & 1) r = static_cast<int64_t>(static_cast<uint64_t>(r) * static_cast<uint64_t>(base));
        base = static_cast<int64_t>(static_cast<uint64_t>(base) * static_cast<uint64_t>(base));
        exp >>= 1;
    }
    return r;
}

} // namespace

Formula::Value Formula::eval(int32_t index, bool floatMode, const VariableReader& read) const
{
    const Node& n = m_ops[static_cast<size_t>(index)];
    // Operands are evaluated only when called, which gives LogAnd, LogOr and Cond their
    // short-circuit behaviour.
    auto A = [&]() { return eval(n.a, floatMode, read); };
    auto B = [&]() { return eval(n.b, floatMode, read); };
    auto F = [](double d) { return Value::Float(d); };
    auto I = [](int64_t i) { return Value::Int(i); };
    auto divZero = [&]() {
        throw RUNTIME_EXCEPTION("Node '%s': formula '%s': division by zero", m_owner.c_str(), m_text.c_str());
    };
    switch (n.op) {
    // Float mode turns literals into doubles, so "7/2" gives 3.5 there and 3 in integer mode.
    case Lit: return floatMode ? F(n.lit.asFloat()) : n.lit;
    case Var: return read(n.slot, floatMode);
    // Negating through unsigned arithmetic wraps -INT64_MIN to INT64_MIN instead of overflowing.
    case Neg: { Value a = A(); return a.isFloat ? F(-a.d) : I(static_cast<int64_t>(0ULL - static_cast<uint64_t>(a.i))); }
    case Pos: return A();
    case BitNot: return I(~A().asInt());
    case LogNot: { Value a = A(); return I(a.isFloat ? a.d == 0.0 : a.i == 0); }
    case LogAnd: { if (A().asFloat() == 0.0) return I(0); return I(B().asFloat() != 0.0); }
    case LogOr: { if (A().asFloat() != 0.0) return I(1); return I(B().asFloat() != 0.0); }
    // Only the chosen branch is evaluated.
    case Cond: return A().asFloat() != 0.0 ? eval(n.b, floatMode, read) : eval(n.c, floatMode, read);
    default: break;
    }
    // Operators placed at or after FnSgn in the Op enumeration are handled here, with a as their
    // operand.
    if (n.op >= FnSgn) {
        Value a = A();
        double x = a.asFloat();
        switch (n.op) {
        // SGN, NEG, ABS, TRUNC, FLOOR, CEIL and ROUND keep an integer as an integer. The
        // trigonometric, exponential, logarithm and square-root functions always return doubles,
        // so SQRT(4) gives 2.0.
        case FnSgn: return a.isFloat ? F(x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0)) : I(a.i > 0 ? 1 : (a.i < 0 ? -1 : 0));
        case FnNeg: return a.isFloat ? F(-x) : I(static_cast<int64_t>(0ULL - static_cast<uint64_t>(a.i)));
        case FnAbs: return a.isFloat ? F(std::fabs(x)) : I(a.i < 0 ? static_cast<int64_t>(0ULL - static_cast<uint64_t>(a.i)) : a.i);
        case FnAtan: return F(std::atan(x));
        case FnCos: return F(std::cos(x));
        case FnSin: return F(std::sin(x));
        case FnTan: return F(std::tan(x));
        case FnAsin: return F(std::asin(x));
        case FnAcos: return F(std::acos(x));
        case FnExp: return F(std::exp(x));
        case FnLn: return F(std::log(x));
        case FnLg: return F(std::log10(x));
        case FnSqrt: return F(std::sqrt(x));
        case FnTrunc: return a.isFloat ? F(std::trunc(x)) : a;
        case FnFloor: return a.isFloat ? F(std::floor(x)) : a;
        case FnCeil: return a.isFloat ? F(std::ceil(x)) : a;
        case FnRound: return a.isFloat ? F(std::round(x)) : a;
        case FnRound2: {
            // ROUND(3.14159, 2) scales by 100, rounds 314.159 to 314, and divides back to 3.14.
            double scale = std::pow(10.0, static_cast<double>(B().asInt()));
            return F(std::round(x * scale) / scale);
        }
        default: break;
        }
    }
    Value a = A();
    Value b = B();
    // Either operand being a double makes the operation double: 1+0.5 gives 1.5, while 1+2 stays
    // the integer 3.
    bool fl = a.isFloat || b.isFloat;
    switch (n.op) {
    // Integer +, - and * wrap modulo 2^64 through unsigned arithmetic instead of overflowing.
    case Add: return fl ? F(a.asFloat() + b.asFloat()) : I(static_cast<int64_t>(static_cast<uint64_t>(a.i) + static_cast<uint64_t>(b.i)));
    case Sub: return fl ? F(a.asFloat() - b.asFloat()) : I(static_cast<int64_t>(static_cast<uint64_t>(a.i) - static_cast<uint64_t>(b.i)));
    case Mul: return fl ? F(a.asFloat() * b.asFloat()) : I(static_cast<int64_t>(static_cast<uint64_t>(a.i) * static_cast<uint64_t>(b.i)));
    case Div:
        // Double arithmetic follows IEEE (a zero divisor gives an infinity or NaN); integer
        // arithmetic has no such value and reports the fault.
        if (fl) return F(a.asFloat() / b.asFloat());
        if (b.i == 0) divZero();
        // INT64_MIN / -1 does not fit in int64, so it gives INT64_MIN.
        if (a.i == INT64_MIN && b.i == -1) return I(INT64_MIN);
        return I(a.i / b.i);
    case Mod:
        if (fl) return F(std::fmod(a.asFloat(), b.asFloat()));
        if (b.i == 0) divZero();
        // Any value modulo -1 is 0. Answering directly avoids computing INT64_MIN % -1, whose
        // quotient does not fit.
        if (b.i == -1) return I(0);
        return I(a.i % b.i);
    case Pow:
        // Integer power applies only to integer operands with a non-negative exponent; "2**-1"
        // gives 0.5.
        if (!fl && b.i >= 0) return I(ipow(a.i, b.i));
        return F(std::pow(a.asFloat(), b.asFloat()));
    // A shift count outside 0 to 63 gives 0 on the left and sign fill on the right: 1<<64 gives 0,
    // and -8>>70 gives -1.
    case Shl: { int64_t s = b.asInt(); return I(s < 0 || s > 63 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a.asInt()) << s)); }
    case Shr: { int64_t s = b.asInt(); int64_t v = a.asInt(); return I(s < 0 || s > 63 ? (v < 0 ? -1 : 0) : (v >> s)); }
    // Bit operators truncate doubles first: 5.9 & 3 is 5 & 3, which gives 1.
    case BitAnd: return I(a.asInt() & b.asInt());
    case BitOr: return I(a.asInt() | b.asInt());
    case BitXor: return I(a.asInt() ^ b.asInt());
    // Comparisons use double values when either operand is a double, and exact int64 values
    // otherwise.
    case Eq: return I(fl ? a.asFloat() == b.asFloat() : a.i == b.i);
    case Ne: return I(fl ? a.asFloat() != b.asFloat() : a.i != b.i);
    case Lt: return I(fl ? a.asFloat() < b.asFloat() : a.i < b.i);
    case Gt: return I(fl ? a.asFloat() > b.asFloat() : a.i > b.i);
    case Le: return I(fl ? a.asFloat() <= b.asFloat() : a.i <= b.i);
    case Ge: return I(fl ? a.asFloat() >= b.asFloat() : a.i >= b.i);
    default: break;
    }
    // Reached only by an operator that none of the switches above handles.
    throw RUNTIME_EXCEPTION("Node '%s': formula '%s': bad operator", m_owner.c_str(), m_text.c_str());
}

} // namespace GenApi
