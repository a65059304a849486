// Pragmix side by side with its peers: expressions parsed and solved per
// second against muparser, preprocessed lines per second against GNU cpp on
// the equivalent macro-heavy input, each preprocessor started as a process of
// its own on the same file (Pragmix's is pragmix_preprocess, beside this one).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef KV_HAVE_MUPARSER
#include <muParser.h>
#endif

#include "pragmix/Pragmix.h"

namespace {

// Expressions both solvers read the same way.
const std::vector<std::string> kExpressions = {
    "1+2*3-4/5",
    "(1.5+2.25)*(3-4.5)/7",
    "-(2+3)*4>=10 && 2<3",
    "((((1+2)*3)+4)*5)-6",
    "1+2+3+4+5+6+7+8+9+10",
    "3.14159*2.5*2.5 <= 20 || 0",
    "100/7/3*2-1.25*(8-3)",
    "2*(3+(4*(5+(6*(7+8)))))",
};

// A thousand varied expressions as a program's settings hold them: long sums
// and products, hexadecimal constants, nesting to eight levels, comparisons
// and logic, and a function called within its own argument. Each is written
// twice: for Pragmix ("$1F", its callback's "dbl") and for muparser ("0x1F",
// a function defined on the parser), both meaning the same.
struct VariedExpression {
    // Text handed to CExSolver::Solve, with hexadecimal written "$" plus the digits.
    std::string pragmix;
    // The same expression for mu::Parser::SetExpr, the only difference being "0x" in place of "$".
    std::string muparser;
};

// Both spellings come from one mt19937 stream, so a fixed seed yields the same expressions,
// character for character, on every run.
class ExpressionWriter {
public:
    explicit ExpressionWriter(unsigned seed) : m_random(seed) {}
    // Joins 2 to 40 terms of random depth 0..3, so most expressions nest. In the operator table,
    // "+" and "-" each take two of the five entries, which makes them twice as likely as "*". One
    // expression in four (Pick(0, 3) == 0) also gets a tail of depth-0 terms, such as " >= 12 &&
    // 3.5 != $1F".
    VariedExpression Write()
    {
        VariedExpression e;
        const int terms = Pick(2, 40);
        for (int i = 0; i < terms; ++i) {
            if (i > 0) {
                static const char* ops[] = {"+", "-", "*", "+", "-"};
                Both(e, ops[Pick(0, 4)]);
            }
            Term(e, Pick(0, 3));
        }
        if (Pick(0, 3) == 0) {
            Both(e, Pick(0, 1) ? " >= " : " < ");
            Term(e, 0);
            Both(e, Pick(0, 1) ? " && " : " || ");
            Term(e, 0);
            Both(e, " != ");
            Term(e, 0);
        }
        return e;
    }

private:
    // uniform_int_distribution is closed on both ends: Pick(0, 4) returns one of five values.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // Appends text that reads the same to both solvers; only hexadecimal constants are written
    // differently.
    static void Both(VariedExpression& e, const std::string& text)
    {
        e.pragmix += text;
        e.muparser += text;
    }
    // At depth 0 only the leaf kinds 0..2 can be drawn, so the recursion always stops. Above 0,
    // kind 3 adds a parenthesised pair and kind 4 a dbl call of a difference, each child one level
    // shallower.
    void Term(VariedExpression& e, int depth)
    {
        switch (depth > 0 ? Pick(0, 4) : Pick(0, 2)) {
        case 0: Both(e, std::to_string(Pick(0, 99999))); break;
        // The fraction is not zero-padded: Pick values 12 and 5 give "12.5", and 12 and 50 give
        // "12.50".
        case 1: Both(e, std::to_string(Pick(0, 999)) + "." + std::to_string(Pick(0, 999))); break;
        case 2: {
            char digits[16];
            // Uppercase hex up to five digits: 0xABC becomes "$ABC" for Pragmix and "0xABC" for
            // muparser.
            std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(Pick(0, 0xFFFFF)));
            e.pragmix += std::string("$") + digits;
            e.muparser += std::string("0x") + digits;
            break;
        }
        case 3:
            Both(e, "(");
            Term(e, depth - 1);
            Both(e, Pick(0, 1) ? "+" : "*");
            Term(e, depth - 1);
            Both(e, ")");
            break;
        // Only kind 4 reaches here, because the depth-0 draw stops at 2.
        default:
            Both(e, "dbl(");
            Term(e, depth - 1);
            Both(e, "-");
            Term(e, depth - 1);
            Both(e, ")");
            break;
        }
    }
    std::mt19937 m_random;
};

// The list is built on the first call, with seed 47, and kept. Every benchmark and both solvers
// therefore see the same 1000 expressions, and building them is never timed.
const std::vector<VariedExpression>& VariedExpressions()
{
    static const std::vector<VariedExpression> expressions = [] {
        ExpressionWriter writer(47);
        std::vector<VariedExpression> all;
        for (int i = 0; i < 1000; ++i)
            all.push_back(writer.Write());
        return all;
    }();
    return expressions;
}

// Pragmix's "dbl": its argument solved as the program's callbacks do, doubled.
class DoublingCallBack : public CExSolverCallBack {
public:
    // Solves the argument text with a new CExSolver and this same callback, so a dbl nested inside
    // the argument is handled by recursion. The result is then doubled.
    int SolveExternalFunction(CString name, CString argument, double& value) override
    {
        if (name != "dbl")
            return answerUnknown;
        CExSolver inner;
        if (!inner.Solve(argument, value, this))
            return answerUnknown;
        value *= 2;
        return answerSolved;
    }
    // The argument-less form reports only dbl as a function that takes an argument.
    int SolveExternalFunction(CString name, double& /*value*/) override
    {
        return name == "dbl" ? answerTakesArgument : answerUnknown;
    }
};

// A new solver for each expression. The first expression Pragmix refuses ends the benchmark with
// an error naming it, because the counts would no longer compare with muparser's.
void PragmixSolveVariedFresh(benchmark::State& state)
{
    DoublingCallBack functions;
    double sum = 0;
    for (auto _ : state)
        for (const VariedExpression& e : VariedExpressions()) {
            CExSolver solver;
            double value = 0;
            if (!solver.Solve(e.pragmix.c_str(), value, &functions)) {
                state.SkipWithError(("Pragmix refused " + e.pragmix).c_str());
                return;
            }
            sum += value;
        }
    benchmark::DoNotOptimize(sum);
    // Items are expressions: iterations × 1000.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VariedExpressions().size()));
}
BENCHMARK(PragmixSolveVariedFresh)->Unit(benchmark::kMicrosecond);

void PragmixSolveFresh(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kExpressions) {
            // One solver per expression, as the program uses it.
            CExSolver solver;
            double value = 0;
            // The result is not checked here; every fixed expression is expected to solve.
            solver.Solve(text.c_str(), value, nullptr);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions.size()));
}
BENCHMARK(PragmixSolveFresh);

void PragmixSolveReused(benchmark::State& state)
{
    // A single solver is reused across all expressions and iterations, to set apart the cost of
    // constructing one.
    CExSolver solver;
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kExpressions) {
            double value = 0;
            solver.Solve(text.c_str(), value, nullptr);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions.size()));
}
BENCHMARK(PragmixSolveReused);

#ifdef KV_HAVE_MUPARSER
void MuparserParseAndEvalFresh(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kExpressions) {
            mu::Parser parser;
            parser.SetExpr(text);
            sum += parser.Eval();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions.size()));
}
BENCHMARK(MuparserParseAndEvalFresh);

// muparser's dbl. The parser has already evaluated the argument, whereas Pragmix's callback
// receives it as text.
double Doubled(double x) { return 2 * x; }

// muparser's reading of "0x" hexadecimal constants.
int HexValue(const char* text, int* position, double* value)
{
    // Returning 0 tells muparser the text at this point is not a hexadecimal constant.
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text + 2, &end, 16);
    // "0x" with no hex digit after it is rejected rather than read as 0.
    if (end == text + 2)
        return 0;
    *position += static_cast<int>(end - text);
    *value = static_cast<double>(v);
    return 1;
}

void MuparserVariedFresh(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state)
        for (const VariedExpression& e : VariedExpressions()) {
            // A fresh parser, with dbl and the hex reader registered each time, so that setup is
            // timed like the Pragmix side's new solver.
            mu::Parser parser;
            parser.DefineFun("dbl", Doubled);
            parser.AddValIdent(HexValue);
            parser.SetExpr(e.muparser);
            sum += parser.Eval();
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VariedExpressions().size()));
}
BENCHMARK(MuparserVariedFresh)->Unit(benchmark::kMicrosecond);

void MuparserParseAndEvalReused(benchmark::State& state)
{
    mu::Parser parser;
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kExpressions) {
            parser.SetExpr(text);
            sum += parser.Eval();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions.size()));
}
BENCHMARK(MuparserParseAndEvalReused);
#endif

// A macro-heavy source in the syntax both preprocessors share, written to
// path; the number of its lines.
int WriteMacroSource(const std::string& path)
{
    // The lines are 200 K constants, 50 two-argument F macros and SUM, then 20000 body lines with
    // an opening and an #endif around every 20. That gives 200 + 50 + 1 + 20000 + 2000 = 22251.
    std::ofstream out(path);
    int lines = 0;
    const auto line = [&out, &lines](const std::string& text) {
        out << text << '\n';
        ++lines;
    };
    for (int i = 0; i < 200; ++i)
        line("#define K" + std::to_string(i) + " " + std::to_string(i * 7));
    for (int i = 0; i < 50; ++i)
        line("#define F" + std::to_string(i) + "(a,b) ((a)*K" + std::to_string(i) + "+(b)-K" + std::to_string(i + 1) +
             ")");
    line("#define SUM(a,b) ((a)+(b))");
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i % 50);
        const std::string k = std::to_string(i % 200);
        if (i % 20 == 0)
            line((i % 40 == 0 ? "#ifdef K" : "#ifndef K") + k);
        // For i = 0 this writes "value_0 = F0(K0, SUM(K0, 0)) + K0 * F0(1,2);".
        line("value_" + std::to_string(i) + " = F" + n + "(K" + k + ", SUM(K" + n + ", " + std::to_string(i) + ")) + K" +
             k + " * F" + n + "(1,2);");
        if (i % 20 == 19)
            line("#endif");
    }
    return lines;
}

// The source in a folder of its own for the run.
class MacroSource {
public:
    MacroSource()
    {
        char pattern[] = "/tmp/kvbenchXXXXXX";
        // mkdtemp replaces the XXXXXX in pattern with a new directory's name and returns pattern.
        m_dir = mkdtemp(pattern);
        m_lines = WriteMacroSource(Input());
    }
    ~MacroSource()
    {
        std::error_code ignored;
        // The error_code overload ignores removal errors instead of throwing from the destructor.
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string Input() const { return m_dir + "/source.txt"; }
    // One output per preprocessor, so their results stay apart for comparison.
    std::string Output(const char* who) const { return m_dir + "/out_" + who + ".txt"; }
    int Lines() const { return m_lines; }

private:
    std::string m_dir;
    int m_lines = 0;
};

const MacroSource& Source()
{
    // Created on first use, so the source is written and counted once per run and removed at exit.
    static const MacroSource source;
    return source;
}

// Pragmix in this process: the library's own cost without a process start.
void PragmixPreprocessFileInProcess(benchmark::State& state)
{
    const MacroSource& source = Source();
    CMacroDefsCallBack quiet;
    for (auto _ : state) {
        // A new CMacroDefs for each pass, as each process run of the preprocessor starts anew.
        CMacroDefs macros;
        if (!macros.ProcessFile(source.Input().c_str(), source.Output("pragmix").c_str(), &quiet))
            state.SkipWithError("Pragmix failed on the source");
    }
    // Items count every input line, directives and dropped lines included, the same figure as the
    // cpp benchmark.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * source.Lines());
}
// Real time, so that the process-based benchmarks below, whose work happens in children, compare
// with this one.
BENCHMARK(PragmixPreprocessFileInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// Starts a program without a shell, its output thrown away; true when it exits 0.
bool RunProcess(const std::vector<std::string>& args)
{
    // The pointers point into args, which outlives the child's start; posix_spawnp wants non-const
    // char*.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child's stdout and stderr go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // The p variant searches PATH, which is how a bare "cpp" is found.
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal, or exiting nonzero, counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Set in main before any benchmark runs.
std::string g_preprocessor;  // Pragmix's preprocessor as a program

void PragmixPreprocessProcess(benchmark::State& state)
{
    const MacroSource& source = Source();
    const std::vector<std::string> command = {g_preprocessor, source.Input(), source.Output("pragmix")};
    for (auto _ : state)
        if (!RunProcess(command))
            state.SkipWithError("Pragmix failed on the source");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * source.Lines());
}
BENCHMARK(PragmixPreprocessProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void GnuCppPreprocessProcess(benchmark::State& state)
{
    const MacroSource& source = Source();
    // -P drops linemarkers, -undef drops predefined macros, -nostdinc skips system include
    // directories and -w silences warnings, leaving cpp with only the shared macro work.
    const std::vector<std::string> command = {"cpp", "-P", "-undef", "-nostdinc", "-w", source.Input(), "-o",
                                              source.Output("cpp")};
    for (auto _ : state)
        if (!RunProcess(command))
            state.SkipWithError("cpp is not available or failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * source.Lines());
}
BENCHMARK(GnuCppPreprocessProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // --write_source=PATH writes the preprocessors' source and stops, so the two
    // processes can be timed from outside on the same input.
    const std::string writeSource = "--write_source=";
    // rfind with position 0 is a prefix test; the flag must be the only argument.
    if (argc == 2 && std::string(argv[1]).rfind(writeSource, 0) == 0) {
        // The path is the text after "=".
        std::printf("%d lines\n", WriteMacroSource(argv[1] + writeSource.size()));
        return 0;
    }
    // /proc/self/exe names this binary, so pragmix_preprocess is found beside it whatever the
    // working directory.
    g_preprocessor = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pragmix_preprocess").string();
#ifndef KV_HAVE_MUPARSER
    std::fprintf(stderr, "muparser is not installed (tools/setup --bench): measuring Pragmix alone\n");
#endif
    // Initialize takes the benchmark library's own flags out of argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
