#pragma once
// Formulas of the swiss-knife and converter nodes, compiled once into a flat expression tree.
// Integer formulas evaluate in 64-bit integer arithmetic (a float literal or function result
// makes the rest of that sub-expression double); float formulas evaluate in double.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GenApi {

class Formula {
public:
    struct Value {
        bool isFloat = false;
        int64_t i = 0;
        double d = 0.0;
        static Value Int(int64_t v) { Value r; r.i = v; r.d = static_cast<double>(v); return r; }
        static Value Float(double v) { Value r; r.isFloat = true; r.d = v; return r; }
        double asFloat() const { return isFloat ? d : static_cast<double>(i); }
        int64_t asInt() const;
    };

    // Names a formula may use resolve to variable slots; the caller supplies their values
    // at evaluation time. Returns -1 for an unknown name.
    typedef std::function<int(const std::string& name)> Resolver;
    typedef std::function<Value(int slot, bool floatMode)> VariableReader;

    Formula() = default;
    // Throws a GenericException naming `owner` for syntax errors and unknown names.
    void Compile(const std::string& text, const Resolver& resolve, const std::string& owner);
    Value Evaluate(bool floatMode, const VariableReader& read) const;
    bool Empty() const { return m_ops.empty(); }
    // Levels of the expression tree, which evaluation recurses through.
    int32_t Depth() const { return m_treeDepth; }
    const std::string& Text() const { return m_text; }

    enum Op : uint8_t {
        Lit, Var, Neg, Pos, BitNot, LogNot,
        Add, Sub, Mul, Div, Mod, Pow, Shl, Shr, BitAnd, BitOr, BitXor,
        Eq, Ne, Lt, Gt, Le, Ge, LogAnd, LogOr, Cond,
        FnSgn, FnNeg, FnAtan, FnCos, FnSin, FnTan, FnAbs, FnExp, FnLn, FnLg, FnSqrt, FnTrunc,
        FnFloor, FnCeil, FnRound, FnRound2, FnAsin, FnAcos
    };
    struct Node {
        Op op;
        int32_t a = -1, b = -1, c = -1;  // operand indices into m_ops
        int32_t slot = -1;               // variable slot
        Value lit;
    };

private:
    Value eval(int32_t index, bool floatMode, const VariableReader& read) const;

    std::vector<Node> m_ops;
    int32_t m_root = -1;
    int32_t m_treeDepth = 0;
    std::string m_text;
    std::string m_owner;
};

} // namespace GenApi
