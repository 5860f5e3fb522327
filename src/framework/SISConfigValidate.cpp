// SISConfig: validation mode, canned replies that let the host try its handling.
//
// With the option "validate" holding an integer n, each command answers with
// the scenario n instead of doing its work: 0 a normal reply, 1 a failure
// reply, 2 silence, 3 a progress bracket that is never closed, any other value
// an empty bracket. The result (and so the exit code) is n.
#include "SISConfig.h"

namespace {

// Each entry becomes one inc_progress line in scenario 0. The ten entries match the total of 10
// announced when the bracket opens, so changing the list means changing that total.
const char* const kExtractSteps[] = {
    "Start Extraction...",
    "Validate Connection Successful, using Oracle (ODBC) with prefix.",
    "Reading Look up Tables",
    "Reading Custom Field List...",
    "Reading Student Transportation...",
    "Reading Student Demographics...",
    "Reading Student Grades...",
    "Reading Student Period Attendance (08/25/2008 to 08/31/2008)...",
    "Reading Cached Period Attendance...",
    "Export complete.",
};

} // namespace

// Scenario 0 writes one increment and a success line, and scenario 1 a fail line; message is set
// only in these two.
int SISConfig::validateTest(int n, const QString& group, QString& message) {
    switch (n) {
    case 0:
        emit writeProgress("start_progress", 0);
        emit writeProgressIncrement("Beginning test...");
        message = "Connection Successful.";
        emit writeTest("success", group, message);
        emit writeProgress("end_progress", -1);
        break;
    case 1:
        emit writeProgress("start_progress", 0);
        message = "Parameter not valid.";
        emit writeTest("fail", group, message);
        emit writeProgress("end_progress", -1);
        break;
    case 2:
        break;
    case 3:
        emit writeProgress("start_progress", 0);
        break;
    default:
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    }
    return n;
}

// Scenario 0 runs the real version command. Scenario 1 opens a bracket with total 1 that is never
// closed. Scenario 3 falls to the default and gives an empty bracket.
int SISConfig::validateVersion(int n) {
    switch (n) {
    case 0:
        commandVersion();
        break;
    case 1:
        emit writeProgress("start_progress", 1);
        break;
    case 2:
        break;
    default:
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    }
    return n;
}

// Help writes nothing in any scenario; only the result carries n.
int SISConfig::validateHelp(int n) {
    return n;
}

// Scenario 0 returns the real command's result rather than n. Scenario 1 writes the canned
// requirement failure only when a paramkey is given. Scenario 4 mirrors the two not-found replies
// of commandParams.
int SISConfig::validateParams(int n, QString& message) {
    const QString paramkey = option("paramkey");
    switch (n) {
    case 0:
        return commandParams(message);
    case 1:
        if (!paramkey.isEmpty()) {
            emit writeWarning("connection", "Required parameter missing.");
            emit writeMissing("dsn", "DSN missing or blank.");
            message = "Requirements for group were not met, ie missing/incorrect parameters.";
        }
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    case 2:
        break;
    case 3:
        emit writeProgress("start_progress", 0);
        break;
    case 4:
        if (paramkey.isEmpty()) {
            message = "No parameters for this group";
            emit writeWarning("group", message);
        } else {
            message = paramkey + " does not exist in this Bridge.";
            emit writeWarning("paramkey", message);
        }
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    default:
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    }
    return n;
}

// Scenarios 0 and 1 both fall to the default empty bracket.
int SISConfig::validateDefaults(int n) {
    switch (n) {
    case 2:
        break;
    case 3:
        emit writeProgress("start_progress", 0);
        break;
    default:
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    }
    return n;
}

// The second argument is ignored, and scenario 1 also gives an empty bracket.
int SISConfig::validateExtract(int n, int) {
    switch (n) {
    case 0:
        emit writeProgress("start_progress", 10);
        for (const char* step : kExtractSteps)
            emit writeProgressIncrement(step);
        emit writeProgress("end_progress", -1);
        break;
    case 2:
        break;
    case 3:
        emit writeProgress("start_progress", 0);
        break;
    default:
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        break;
    }
    return n;
}
