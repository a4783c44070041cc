/*
 * Loads one data file into the shared node data store and reports what was loaded. The options
 * settle the file, its type and its missing-value code; doTask checks them, hands itself to the
 * reader for that type and registers the input with the context. outputResults relies on the same
 * type code to decide which lines apply, so a new type needs a place in the option table, in
 * doTask and in the switches of outputResults.
 */
#include "tasks/input_data_task.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void InputDataTask::announce() {
    printTaskName();
    print("Loading data\n");
}

void InputDataTask::doTask() {
    // Taken before the reader runs, so that the reader, which is given this task, can already see
    // the number.
    dataInputNumber = context->nextDataInputNumber;
    if (dataFileName.empty()) fatalError("Data file not set!\n Set with -input-data-file myfile.dat");
    // The option is read as a signed int, so a negative count gets this far and is stopped before
    // a reader uses it.
    if (numberOfIdColumns < 0)
        fatalError(cat("The number of ID columns may not be negative, but it is set to ", numberOfIdColumns, "!"));
    // Text files share one reader whatever their variables become. Binary filesets need a separate
    // one for factors, while discrete and continuous data share the other.
    switch (dataFileType) {
    case InputDataType::Cts:
    case InputDataType::CtsSnpText:
    case InputDataType::Discrete:
    case InputDataType::DiscreteSnpText:
    case InputDataType::Factor:
    case InputDataType::FactorSnpText:
        readTextDataFile(context->allNodeData(), *this);
        break;
    case InputDataType::DiscreteSnpBinary:
    case InputDataType::CtsSnpBinary:
        readGenotypeFileset(context->allNodeData(), *this);
        break;
    case InputDataType::FactorSnpBinary:
        readGenotypeFactorFileset(context->allNodeData(), *this);
        break;
    default:
        fatalError("Data file type not set!\n Choose: -input-data-cts, -input-data-discrete or -input-data-snp");
    }
    // Comes after the read, so an input whose options were refused above is not registered.
    context->registerDataInput(name);
}

void InputDataTask::outputResults() {
    // Names the kind of file, not the treatment of its data: factors share a label with discrete
    // data because they come from the same kind of file. The default covers the three binary
    // types, the only others that doTask lets through.
    switch (dataFileType) {
    case InputDataType::Cts: print(cat("Continuous data file: ", dataFileName, "\n")); break;
    case InputDataType::Discrete:
    case InputDataType::Factor: print(cat("Discrete data file: ", dataFileName, "\n")); break;
    case InputDataType::CtsSnpText: print(cat("Continuous SNP data file: ", dataFileName, "\n")); break;
    case InputDataType::DiscreteSnpText:
    case InputDataType::FactorSnpText: print(cat("Discrete SNP data file: ", dataFileName, "\n")); break;
    default: print(cat("SNP binary data file: ", dataFileName, "\n")); break;
    }
    // Plain continuous and discrete files fall to the default, as the line above already says how
    // they are treated.
    switch (dataFileType) {
    case InputDataType::Factor: print("Data treated as factors\n"); break;
    case InputDataType::CtsSnpText: print("SNP data treated as continuous data\n"); break;
    case InputDataType::DiscreteSnpText: print("SNP data treated as discrete data\n"); break;
    case InputDataType::FactorSnpText: print("SNP data treated as factors\n"); break;
    case InputDataType::DiscreteSnpBinary: print("SNP data treated as discrete data\n"); break;
    case InputDataType::CtsSnpBinary: print("SNP data treated as continuous data (0, 1 or 2)\n"); break;
    case InputDataType::FactorSnpBinary: print("SNP data treated as factors\n"); break;
    default: break;
    }
    const bool binary = dataFileType == InputDataType::DiscreteSnpBinary || dataFileType == InputDataType::CtsSnpBinary ||
                        dataFileType == InputDataType::FactorSnpBinary;
    // The SNP and subject totals are printed for binary filesets only; text types go straight on
    // to the ID columns.
    if (binary) {
        print(cat("Total number of SNPs: ", snpInfo.size(), "\n"));
        print(cat("Total number of subjects: ", numberOfSubjects, "\n"));
    }
    print(cat("Number of ID columns: ", numberOfIdColumns, "\n"));
    // Either list being non-empty means that a selection was made. There is one file name for
    // both, and the include label wins if both lists have entries.
    if (!includeVariables.empty() || !excludeVariables.empty()) {
        print(cat(!includeVariables.empty() ? "Include variables file: " : "Exclude variables file: ",
                  variableListFileName, "\n"));
        if (numberOfVariables == 1) print("Including 1 variable in analysis\n");
        else print(cat("Including ", numberOfVariables, " variables in analysis\n"));
    } else if (numberOfVariables == 1) {
        print("Including the 1 and only variable in analysis\n");
    } else {
        print(cat("Including (all) ", numberOfVariables, " variables in analysis\n"));
    }
    print(cat("Each variable has ", context->allNodeData().numberOfIndividuals(), " data entries\n"));
    // A continuous missing value has its own flag, since any number could be a real setting and
    // none can stand for "not set". The discrete code is text and is printed as it is. Binary
    // types print nothing here.
    switch (dataFileType) {
    case InputDataType::Cts:
    case InputDataType::CtsSnpText:
        if (ctsMissingValueSet) print(cat("Missing value: ", ctsMissingValue, "\n"));
        else print("Missing value: not set\n");
        break;
    case InputDataType::Discrete:
    case InputDataType::Factor:
    case InputDataType::DiscreteSnpText:
    case InputDataType::FactorSnpText:
        print(cat("Missing value: ", discreteMissingValue, "\n"));
        break;
    default: break;
    }
}

void InputDataTask::registerOptions(OptionRegistry& registry) {
    using T = InputDataTask;
    size_t type = registry.addTaskType("-input-data", [] { return std::make_unique<T>(); });
    registry.addName<T>(type, "-input-data-name");
    registry.addString<T>(type, "-input-data-file", &T::dataFileName);
    // The list is read while the options are handled, not in doTask; the flag is true for
    // variables to include and false for those to exclude.
    registry.add<T>(type, "-input-data-include-file",
                    [](T& t, OptionReader& r) { t.readVariableList(r.nextStringValue(), true); });
    registry.add<T>(type, "-input-data-exclude-file",
                    [](T& t, OptionReader& r) { t.readVariableList(r.nextStringValue(), false); });
    // For SNP data the ending "snp" selects a binary fileset and "snp2" a text file. All nine
    // options set the same field, so the last one given decides.
    const std::pair<const char*, InputDataType> types[] = {
        {"-input-data-cts", InputDataType::Cts},
        {"-input-data-discrete", InputDataType::Discrete},
        {"-input-data-discrete-snp", InputDataType::DiscreteSnpBinary},
        {"-input-data-cts-snp", InputDataType::CtsSnpBinary},
        {"-input-data-factor", InputDataType::Factor},
        {"-input-data-factor-snp", InputDataType::FactorSnpBinary},
        {"-input-data-cts-snp2", InputDataType::CtsSnpText},
        {"-input-data-discrete-snp2", InputDataType::DiscreteSnpText},
        {"-input-data-factor-snp2", InputDataType::FactorSnpText},
    };
    // The code is copied into each lambda under its own name, because a structured binding cannot
    // be captured directly before C++20, and a reference would not outlive the loop.
    for (const auto& [option, code] : types)
        registry.add<T>(type, option, [code = code](T& t, OptionReader&) { t.dataFileType = code; });
    registry.add<T>(type, "-input-data-cts-missing-value", [](T& t, OptionReader& r) {
        t.ctsMissingValue = r.nextDoubleValue();
        t.ctsMissingValueSet = true;
    });
    // Both options write the same field, so the discrete and factor types share one missing-value
    // code and the later option replaces the earlier.
    registry.addString<T>(type, "-input-data-discrete-missing-value", &T::discreteMissingValue);
    registry.addString<T>(type, "-input-data-factor-missing-value", &T::discreteMissingValue);
    registry.addInt<T, int>(type, "-input-data-ids", &T::numberOfIdColumns);
    registry.addFlag<T>(type, "-input-data-csv", &T::csv);
    registry.addString<T>(type, "-input-data-prefix-name", &T::variablePrefix);
}

}  // namespace tarnwick
