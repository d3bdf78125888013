/*
 * Checks VLGLSLSourceValidator::validate, which takes a shader source and a WebGL version and
 * answers whether the source is accepted. Its text holds either the source as it will be compiled
 * or the error, and warnings come apart from it. Helpers build sources that grow by doubling
 * (macros, functions and nested structures), so a short text reaches a bound the validator keeps.
 * Tests pair each refused source with a substring of its reason and compare accepted output, token
 * by token, with the script's line layout. They also check conditionals, pasting, macro-made
 * directives and extensions against what browsers compile.
 */
#include "Modules/WebGL/Shaders/VLGLSLSourceValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins count copies of text with separator only between them: ("u", 3, "+") gives "u+u+u", and a
// count of 0 gives an empty string.
std::string repeated(const std::string& text, int count, const std::string& separator = "") {
    std::string result;
    for (int index = 0; index < count; ++index)
        result += (index ? separator : "") + text;
    return result;
}

std::string fragmentShader(const std::string& before, const std::string& value) {
    return "precision mediump float;\nuniform float u;\n" + before + "\nvoid main() { gl_FragColor = vec4(" +
           value + "); }\n";
}

// Macros Mk (k = 1 … levels) each twice the one before, from M0.
std::string doublingMacros(int levels, const std::string& first, const std::string& join) {
    // M0 is first and each Mk is M(k-1), join, M(k-1), so Mk expands to 2^k copies: with 15 levels
    // and "+", M15 is a sum of 32,768 u's.
    std::string text = "#define M0 " + first + "\n";
    for (int level = 1; level <= levels; ++level)
        text += "#define M" + std::to_string(level) + " M" + std::to_string(level - 1) + join + "M" +
                std::to_string(level - 1) + "\n";
    return text;
}

// Functions fk each calling the one before twice.
std::string doublingFunctions(int levels) {
    // f0 is a leaf and each fk calls f(k-1) twice, so fk inlined holds 2^k calls of f0. That is
    // 1024 for 10 levels and 16,777,216 for 24, far past the 32,768-node bound.
    std::string text = "float f0(float x) { return x * 1.5; }\n";
    for (int level = 1; level <= levels; ++level)
        text += "float f" + std::to_string(level) + "(float x) { return f" + std::to_string(level - 1) +
                "(x) + f" + std::to_string(level - 1) + "(x); }\n";
    return text;
}

std::string nestedStructures(int levels) {
    // S0 holds one vec4 and each Sk holds two S(k-1), so levels + 1 structures nest and Sk holds
    // 2^k vec4s. nestedStructures(4) nests five deep and is refused; nestedStructures(3) nests
    // four, and S3 holds 8 vec4s.
    std::string text = "struct S0 { vec4 v; };\n";
    for (int level = 1; level <= levels; ++level)
        text += "struct S" + std::to_string(level) + " { S" + std::to_string(level - 1) + " a; S" +
                std::to_string(level - 1) + " b; };\n";
    return text;
}

// what names the case in the trace; reason is a substring the refusal text must contain, not the
// whole message.
struct Refusal {
    const char* what;
    std::string source;
    uint64_t webGLVersion;
    const char* reason;
};

// Each source, as a fragment shader, is refused with its reason.
void expectRefused(const std::vector<Refusal>& refusals) {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const VLGLSLSourceValidator::Result result =
            VLGLSLSourceValidator::validate(refusal.source, refusal.webGLVersion, true);
        EXPECT_FALSE(result.accepted);
        EXPECT_NE(result.text.find(refusal.reason), std::string::npos) << result.text;
    }
}

} // namespace

// Each shader that would end the process, stall it or cost memory out of proportion to its text, and those
// WebGL does not allow, is refused with its reason before the driver sees it.
TEST(VLGLSLSourceValidatorTest, RefusesWhatWouldOverflowStallOrExhaustTheDriver) {
    // A left-associated sum nests one level per term, so 20,000 terms, or the 32,768 from M15,
    // pass the depth of 256. The assignment, minus, parenthesis, call, if and block chains each
    // reach 300. Sizes multiply through constants and arrays: N * N and sqrt(1e16) give 10^8
    // elements, as does the literal 100,000,000. 1024 B of 2048 vec4s give 2,097,152, and 2000 ×
    // 2000 from length() gives 4,000,000, all over 1,048,576.
    const std::vector<Refusal> refusals = {
        {"a chain of 20,000 terms", fragmentShader("", repeated("u", 20000, "+")), 1,
         "an expression nests deeper than 256"},
        {"a 16-level macro expanding to such a chain", fragmentShader(doublingMacros(15, "u", "+"), "M15"), 1,
         "an expression nests deeper than 256"},
        {"a chain of assignments", fragmentShader("", "u" + repeated("=u", 300)), 1, "nests deeper"},
        {"a chain of unary minus", fragmentShader("", repeated("-", 300, " ") + "u"), 1, "nests deeper"},
        {"parentheses in parentheses", fragmentShader("", repeated("(", 300) + "u" + repeated(")", 300)), 1,
         "nests deeper"},
        {"calls inside calls", fragmentShader("", repeated("sin(", 300) + "u" + repeated(")", 300)), 1,
         "nests deeper"},
        {"statements in statements",
         fragmentShader("void g() {" + repeated("if (u > 0.0) ", 300) + "; }", "u"), 1,
         "statements nest deeper than 256"},
        {"blocks in blocks",
         fragmentShader("void g() {" + repeated("{", 300) + repeated("}", 300) + "}", "u"), 1,
         "statements nest deeper than 256"},
        {"functions each calling the one before twice", fragmentShader(doublingFunctions(24), "f24(u)"), 1,
         "a function with its calls inlined has more than 32768 nodes"},
        {"recursion through two functions",
         fragmentShader("float g(float x);\nfloat f(float x) { return g(x); }\n"
                        "float g(float x) { return f(x); }",
                        "f(u)"),
         1, "calls itself"},
        {"a 24-level macro inside #if",
         doublingMacros(24, "1", "+") + "#if M24 > 0\n#endif\n" + fragmentShader("", "u"), 1,
         // The count of tokens or the clock, whichever a loaded machine reaches first.
         "macro expansion"},
        {"a chain of 300 macros",
         "#define M0 u\n" +
             [] {
                 // Each of these 300 macros expands to the one before, so M300 yields a single u
                 // yet nests expansion 300 deep, unlike the doubling chains, which grow in length.
                 std::string text;
                 for (int level = 1; level <= 300; ++level)
                     text += "#define M" + std::to_string(level) + " M" + std::to_string(level - 1) + "\n";
                 return text;
             }() +
             fragmentShader("", "M300"),
         1, "macros nest too deeply"},
        {"macro invocations 300 deep in arguments",
         "#define F(x) x\n" + fragmentShader("", repeated("F(", 300) + "u" + repeated(")", 300)), 1,
         "macros nest too deeply"},
        {"a size that is not a number",
         fragmentShader("uniform vec4 a[int(1e308 * 10.0 - 1e308 * 10.0)];", "u"), 1,
         "array size must be a positive integer"},
        {"a uniform of 100,000,000 vectors", fragmentShader("uniform vec4 a[100000000];", "a[0].x"), 1,
         "the shader declares more than 1048576 elements"},
        {"a size from constants", fragmentShader("const int N = 10000;\nuniform vec4 a[N * N];", "a[0].x"), 1,
         "declares more than"},
        {"a size from a length",
         "#version 300 es\nprecision mediump float;\nuniform vec4 b[2000];\nuniform vec4 a[b.length() * "
         "2000];\n"
         "out vec4 c;\nvoid main() { c = a[0]; }\n",
         2, "the shader declares more than 1048576 elements"},
        {"structures 5 levels deep", fragmentShader(nestedStructures(4) + "uniform S4 s;", "u"), 1,
         "structures nest deeper than 4"},
        {"a structure of 65 fields counted through the one it holds",
         fragmentShader("struct A { vec4 a, b; float c[100]; };\nstruct B { A a[2]; " +
                            repeated("float f", 62, "; ") + "0; float g; };\nuniform B b;",
                        "u"),
         1, "ERROR: 0:4: 'B' : a structure holds more than 64 fields"},
        {"structures of arrays of structures",
         fragmentShader("struct A { vec4 v[2048]; };\nstruct B { A a[1024]; };\nuniform B b;", "u"), 1,
         "the shader declares more than 1048576 elements"},
        {"a size from a built-in function", fragmentShader("uniform vec4 a[int(sqrt(1e16))];", "u"), 1,
         "declares more than"},
        {"GLSL ES 3.20", "#version 320 es\nvoid main() {}\n", 2,
         "GLSL ES version 320 es is not supported by WebGL 2"},
        {"storage buffers", "#version 310 es\nbuffer B { float x[]; };\nvoid main() {}\n", 2,
         "GLSL ES version 310 es is not supported by WebGL 2"},
        {"GLSL ES 3.00 in WebGL 1", "#version 300 es\nvoid main() {}\n", 1,
         "GLSL ES version 300 es is not supported by WebGL 1"},
        {"a desktop version", "#version 330\nvoid main() {}\n", 2, "GLSL ES version 330 is not supported"},
        {"an extension WebGL does not offer, required",
         "#extension GL_EXT_shader_framebuffer_fetch : require\n" + fragmentShader("", "u"), 1,
         "ERROR: 0:1: 'GL_EXT_shader_framebuffer_fetch' : extension is not supported"},
        {"all extensions enabled", "#extension all : enable\n" + fragmentShader("", "u"), 1,
         "'all' : extension name not allowed with 'enable'"},
        {"code of more than 2^17 tokens",
         fragmentShader("void g() { float x;" + repeated("x = u;", 40000) + "}", "u"), 1,
         "the shader has more than 131072 tokens"},
        {"a source of more than 1 MiB", fragmentShader("", "u") + std::string(1 << 20, ' '), 2,
         "the source is longer than 1048576 bytes"},
        {"an identifier of 257 characters in WebGL 1",
         fragmentShader("float " + std::string(257, 'x') + ";", "u"), 1,
         "identifier is longer than 256 characters"},
        {"an unknown name in #if", "#if UNKNOWN\n#endif\n" + fragmentShader("", "u"), 1,
         "#if or #elif is not an integer expression"},
        {"an #if left open", "#if 1\n" + fragmentShader("", "u"), 1, "'#if' : missing #endif"},
        {"a comment left open", fragmentShader("", "u") + "/* and so on", 1, "'/*' : unterminated comment"},
        {"a directive the language does not have", "#include \"a.glsl\"\n" + fragmentShader("", "u"), 1,
         "ERROR: 0:1: '#include' : invalid directive"},
        {"#error", fragmentShader("", "u") + "#error too old\n", 1, "ERROR: 0:5: '#error' :  too old"},
        {"#version after a macro", "#define A 1\n#version 100\n" + fragmentShader("", "u"), 1,
         "#version must come first"},
        {"#line with a name it cannot read", "#line N\n" + fragmentShader("", "u"), 1,
         "'#line' : expects a line number"},
        {"a predefined macro redefined", "#define GL_ES 2\n" + fragmentShader("", "u"), 1, "is reserved"},
    };
    // The token and byte bounds hold for text of any shape. 40,000 copies of x = u; are 160,000
    // tokens, over 131,072, and 1 MiB of trailing spaces plus the shader passes 1,048,576 bytes.
    expectRefused(refusals);
}

// What the driver compiles has every macro expanded, each token on the line where it was written (or
// where its macro was invoked), and the directives the driver needs as they were.
TEST(VLGLSLSourceValidatorTest, ExpandsMacrosOnTheScriptsLines) {
    const std::string source = "#version 300 es\n"
                               "// a comment\n"
                               "#define SCALE(x, y) ((x) * y)\n"
                               "#define NAME(a) colours\n"
                               "#define G SCALE\n"
                               "#if defined(GL_ES) && __VERSION__ >= 300 && GL_FRAGMENT_PRECISION_HIGH\n"
                               "precision highp float;\n"
                               "#elif 1\n"
                               "precision lowp float;\n"
                               "#endif\n"
                               "#pragma optimize(off)\n"
                               "const int N = 2;\n"
                               "uniform vec4 NAME(s)[N * 3]; /* spans\n"
                               "lines */ out vec4 c;\n"
                               "void main() { float y = 2.0;\n"
                               "  c = G(colours[0], y) * float(__LINE__); }\n";
    const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(source, 2, true);
    ASSERT_TRUE(result.accepted) << result.text;
    EXPECT_EQ(result.text, "#version 300 es\n\n\n\n\n\n"
                           "precision highp float ;\n\n\n\n"
                           "#pragma optimize(off)\n"
                           "const int N = 2 ;\n"
                           "uniform vec4 colours [ N * 3 ] ;\n"
                           "out vec4 c ;\n"
                           "void main ( ) { float y = 2.0 ;\n"
                           "c = ( ( colours [ 0 ] ) * y ) * float ( 16 ) ; }\n");
}

// Each conditional keeps the one branch it chooses, whatever follows an #else or nests in a skipped branch.
TEST(VLGLSLSourceValidatorTest, ConditionalsKeepTheBranchTheyChoose) {
    // Each source must yield float b and nothing else. The fifth shows that a skipped branch's
    // #error is not run and that the #if nested inside it is skipped whole.
    const char* const sources[] = {
        "#ifdef X\nfloat a;\n#else\nfloat b;\n#endif\n",
        "#define A 2\n#if A > 2\nfloat a;\n#elif A == 2\nfloat b;\n#else\nfloat c;\n#endif\n",
        "#ifndef X\n#if 0\nfloat a;\n#else\nfloat b;\n#endif\n#else\nfloat c;\n#endif\n",
        "#if 0\n#elif 0\nfloat a;\n#else\nfloat b;\n#endif\n",
        "#ifdef X\n#error skipped\n#if 1\nfloat a;\n#else\nfloat c;\n#endif\n#else\nfloat b;\n#endif\n",
    };
    for (const char* source : sources) {
        const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(source, 1, false);
        ASSERT_TRUE(result.accepted) << source << result.text;
        EXPECT_NE(result.text.find("float b ;"), std::string::npos) << source << result.text;
        EXPECT_EQ(result.text.find("float a"), std::string::npos) << source << result.text;
        EXPECT_EQ(result.text.find("float c"), std::string::npos) << source << result.text;
        EXPECT_EQ(result.text.find("#error"), std::string::npos) << source << result.text;
    }
    // A second #else, an #elif after #else, and an #endif with no #if are each refused.
    for (const char* source :
         {"#if 1\n#else\n#else\n#endif\n", "#if 1\n#else\n#elif 1\n#endif\n", "#endif\n"})
        EXPECT_FALSE(VLGLSLSourceValidator::validate(source, 1, false).accepted) << source;
}

// Shaders near the bounds compile as written: long sums and sums of products, an else-if chain, nested
// blocks, deep but linear calls, declared storage within the bound, conditionals 10,000 deep, and an
// identifier of 1024 characters in WebGL 2.
TEST(VLGLSLSourceValidatorTest, AcceptsShadersWithinTheBounds) {
    // Each fk calls f(k-1) once, so 200 levels inline to 200 calls, growing linearly, unlike
    // doublingFunctions.
    std::string calls = "float f0(float x) { return x; }\n";
    for (int level = 1; level <= 200; ++level)
        calls += "float f" + std::to_string(level) + "(float x) { return f" + std::to_string(level - 1) +
                 "(x) * 0.5; }\n";
    // 250 terms sit just under the depth of 256, and 200 u*u products summed nest 200 sums deep
    // plus one for the product. S3 holds 8 vec4s, so s[16] declares 128 and a[N * 4] declares 2048
    // floats, both under 1,048,576. #if 10,000 deep passes, so conditional nesting is not held to
    // the 256 statement bound.
    const std::vector<std::pair<const char*, std::string>> accepted = {
        {"250 terms", fragmentShader("", repeated("u", 250, "+"))},
        {"400 products summed", fragmentShader("", repeated("u*u", 200, "+"))},
        {"an else-if chain of 100",
         fragmentShader(
             "float g() {" + repeated("if (u > 1.0) return 1.0;", 100, " else ") + " return 0.0; }", "g()")},
        {"blocks 200 deep",
         fragmentShader("void g() {" + repeated("{", 200) + repeated("}", 200) + "}", "u")},
        {"200 calls in a chain", fragmentShader(calls, "f200(u)")},
        {"functions doubling 10 times", fragmentShader(doublingFunctions(10), "f10(u)")},
        {"a size from a division", fragmentShader("const float H = 0.5;\nfloat a[int(4.0 / H)];", "u")},
        {"storage within the bound",
         fragmentShader(nestedStructures(3) + "uniform S3 s[16];\n"
                                              "const int N = 512; float a[N * 4];",
                        "u")},
        {"a macro doubling 16 times outside the code",
         doublingMacros(16, "1", "+") + fragmentShader("", "u")},
        {"#if 10,000 deep",
         repeated("#if 1\n", 10000) + fragmentShader("", "u") + repeated("#endif\n", 10000)},
        {"an identifier of 1024 characters", fragmentShader("float " + std::string(1024, 'x') + ";", "u")},
        {"overloads calling each other",
         fragmentShader(
             "float f(float x) { return x * 2.0; }\nvec2 f(vec2 v) { return vec2(f(v.x), f(v.y)); }",
             "f(vec2(u)), 0.0, 1.0")},
        {"sizes from constants and built-in constants",
         fragmentShader("const int A = 2, B = 3; float w[B];\nuniform vec4 d[gl_MaxDrawBuffers];",
                        "w[2] + d[0].x")},
        {"a size from length()",
         "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
         "void main() { float a[2]; float b[a.length() * 2]; b[3] = 1.0; c = vec4(b[3]); }"},
        // glslang has built-ins of these names in 3.00 that the language has not; three.js defines one.
        {"functions named as glslang's extension built-ins",
         "#version 300 es\nprecision mediump float;\nout vec4 c;\nfloat vlA;\n"
         "float average(const in vec3 v) { return dot(v, vec3(0.3)); }\n"
         "int addSaturate(int a) { return a; }\nstruct S { float average; };\n"
         "void main() { S s = S(1.0); c = vec4(average(vec3(1.0)) + float(addSaturate(1)) + 1e2 + vlA + "
         "s.average); }"},
    };
    // All are validated as WebGL 2, where the 1024-character identifier is accepted though WebGL 1
    // refuses 257; the shaders without #version are GLSL ES 1.00 in that context.
    for (const auto& [what, source] : accepted) {
        SCOPED_TRACE(what);
        const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(source, 2, true);
        EXPECT_TRUE(result.accepted) << result.text;
    }
}

// The shaders that walked around the preprocessor: pasting, and a `#` that a macro makes or that is not
// the first token of its line, which the driver would run as a directive. Each is refused at the line it
// is on; none reaches the driver. The 191-byte paste once made a 32,768-term token and ended the process.
TEST(VLGLSLSourceValidatorTest, RefusesPastingAndDirectivesThatMacrosMake) {
    const std::string pastes = "precision mediump float; uniform float u;\n#define P(a,b) a##b\n"
                               "#define D(x) x##x\n#define E(x) D(x)\n"
                               "void main(){ gl_FragColor = vec4(u " +
                               repeated("E(", 15) + "P(+,u)" + repeated(")", 15) + " ); }";
    // Without pasting, long tokens doubled: 2^20 tokens of 250 bytes.
    std::string longTokens = "#define M0 " + std::string(250, 'x') + "\n";
    // Without pasting, M20 expands to 2^20 = 1,048,576 copies of a 250-byte token, 262,144,000
    // bytes in all, far past the 8,388,608-byte bound.
    for (int level = 1; level <= 20; ++level)
        longTokens += "#define M" + std::to_string(level) + " M" + std::to_string(level - 1) + " M" +
                      std::to_string(level - 1) + "\n";
    const std::vector<Refusal> refusals = {
        {"pasting", pastes, 1, "ERROR: 0:2: '##' : token pasting is not allowed"},
        {"a directive made by a macro",
         "precision mediump float; uniform float u;\n#define H #\nH define A0 u+u\n" +
             fragmentShader("", "u"),
         1, "ERROR: 0:3: '#' : invalid character"},
        {"# version made by a macro", "#define H #\nH version 320 es\n" + fragmentShader("", "u"), 2,
         "ERROR: 0:2: '#' : invalid character"},
        {"a # after code", fragmentShader("", "u") + "float a; # define B 1\n", 1,
         "ERROR: 0:5: '#' : invalid character"},
        {"a # in #if", "#define H #\n#if H\n#endif\n" + fragmentShader("", "u"), 1,
         "'#' : invalid character"},
        {"long tokens doubled", longTokens + fragmentShader("", "M20"), 1,
         "macro expansion makes more than 8388608 bytes"},
    };
    expectRefused(refusals);
}

// What browsers compile: an #if whose right operand is not needed is not evaluated; an extension the
// context does not offer, enabled or warned, is a warning and is not passed on; an #extension after code
// goes after #version, and a #line keeps the lines after it numbered as the script's.
TEST(VLGLSLSourceValidatorTest, CompilesConditionalsAndExtensionsAsBrowsersDo) {
    // Undefined NUM makes defined(NUM) false, so NUM > 2 is skipped. In 1 || (1/0) the division by
    // zero is skipped, and since !defined(A) is true, A / 0 is never evaluated.
    for (const char* condition : {"defined(NUM) && NUM > 2", "1 || (1/0)", "!defined(A) || A / 0"}) {
        SCOPED_TRACE(condition);
        const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(
            "#if " + std::string(condition) + "\nint a;\n#endif\n" + fragmentShader("", "u"), 1, true);
        EXPECT_TRUE(result.accepted) << result.text;
    }
    // Here 0 does not settle the ||, so NUM is evaluated and, being unknown, makes the #if
    // refused.
    EXPECT_FALSE(VLGLSLSourceValidator::validate("#if 0 || NUM\n#endif\n", 1, true).accepted);

    for (const char* behaviour : {"enable", "warn"}) {
        const VLGLSLSourceValidator::Result result = VLGLSLSourceValidator::validate(
            "#extension GL_FOO_bar : " + std::string(behaviour) + "\n" + fragmentShader("", "u"), 1, true);
        ASSERT_TRUE(result.accepted) << result.text;
        EXPECT_EQ(result.text.find("GL_FOO_bar"), std::string::npos) << result.text;
        EXPECT_EQ(result.warnings,
                  std::vector<std::string>{"WARNING: 0:1: 'GL_FOO_bar' : extension is not supported"});
    }

    const VLGLSLSourceValidator::Result late = VLGLSLSourceValidator::validate(
        "#version 100\nprecision mediump float;\n#extension GL_OES_standard_derivatives : enable\n"
        "#define TWO 2\n#line TWO\nvoid main() { gl_FragColor = vec4(dFdx(1.0)); }",
        1, true);
    ASSERT_TRUE(late.accepted) << late.text;
    EXPECT_EQ(late.text, "#version 100\n#extension GL_OES_standard_derivatives : enable\n#line 2\n"
                         "precision mediump float ;\n\n\n#line 2\n"
                         "void main ( ) { gl_FragColor = vec4 ( dFdx ( 1.0 ) ) ; }");
}
