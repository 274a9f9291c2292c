// The estimator against the algorithm note's reference vectors (copied into
// data/vqf-vectors.csv): per "#run" directive a fresh estimator, per row the
// gyroscope step and the accelerometer and compass steps when their fields
// are given, and at every checkpoint all outputs within 1e-9.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calc/orientation/vqf.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

// Absolute, and applied alike to quaternion components and to angles and rates in radians.
constexpr double kTolerance = 1e-9;

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) {
        fields.push_back(field);
    }
    // getline reports no empty field after a final comma: "a,b," yields only "a" and "b". Rows
    // that are not checkpoints end in empty fields, and without this they would miss the fixed
    // column count.
    if (!line.empty() && line.back() == ',') {
        fields.emplace_back();
    }
    return fields;
}

struct VectorRun {
    VQFParams params;
    double gyrTs;
    double accTs;
    double magTs;
};

// "#run,NAME,GYRTS,ACCTS,MAGTS[,PARAM=VALUE]..." with the parameter names of
// the settings record and booleans as 0/1.
std::pair<std::string, VectorRun> parseRun(const std::string& line)
{
    // Dropping the '#' leaves "run" in field 0, the name in 1, the three sampling times in 2 to 4
    // and parameters from 5 on. A line that is too short throws through at().
    const std::vector<std::string> fields = splitFields(line.substr(1));
    std::wstring text = L"VQFAlgorithmSettings";
    for (std::size_t i = 5; i < fields.size(); ++i) {
        text += L" --" + std::wstring(fields[i].begin(), fields[i].end());
    }
    return {fields.at(1),
            {VQFParams(VQFAlgorithmSettings(text)), std::stod(fields.at(2)), std::stod(fields.at(3)),
             std::stod(fields.at(4))}};
}

// Expects three filled fields; an empty one makes stod throw.
void readVector(const std::vector<std::string>& fields, std::size_t first, double out[3])
{
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = std::stod(fields.at(first + i));
    }
}

TEST(VQFVectorsTest, EveryCheckpointOfBothRunsMatchesTheReference)
{
    const std::string path = std::string(TAVORIN_TESTS_DIR) + "/calc/orientation/data/vqf-vectors.csv";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;

    std::map<std::string, VectorRun> runs;
    std::map<std::string, VQF> estimators;
    std::map<std::string, int> checkpoints;
    std::string line;
    bool headerSeen = false;
    while (std::getline(file, line)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            if (line.rfind("#run,", 0) == 0) {
                runs.insert(parseRun(line));
            }
            continue;
        }
        // The first line that is neither empty nor a directive is the column header.
        if (!headerSeen) {
            headerSeen = true;
            ASSERT_EQ(line.rfind("run,k,gx", 0), 0U);
            continue;
        }
        const std::vector<std::string> f = splitFields(line);
        // Columns: run, k, gyroscope 2-4, accelerometer 5-7, compass 8-10, 6D quaternion 11-14, 9D
        // quaternion 15-18, delta 19, bias 20-22, sigma 23, rest 24, disturbance 25.
        ASSERT_EQ(f.size(), 26U) << line;
        const std::string& name = f[0];
        auto estimator = estimators.find(name);
        if (estimator == estimators.end()) {
            // The "#run" line must come before the first row of its run, otherwise at() throws.
            const VectorRun& run = runs.at(name);
            estimator = estimators.emplace(name, VQF(run.params, run.gyrTs, run.accTs, run.magTs)).first;
        }
        VQF& vqf = estimator->second;
        double v[3];
        readVector(f, 2, v);
        vqf.updateGyr(v);
        if (!f[5].empty()) {
            readVector(f, 5, v);
            vqf.updateAcc(v);
        }
        if (!f[8].empty()) {
            readVector(f, 8, v);
            vqf.updateMag(v);
        }
        // Only after the steps may a row be skipped: every row advances the estimator, whether or
        // not it is a checkpoint.
        if (f[11].empty()) {
            continue;
        }
        const int k = std::stoi(f[1]);
        ++checkpoints[name];
        double actual[14];
        vqf.getQuat6D(actual);
        vqf.getQuat9D(actual + 4);
        actual[8] = vqf.getDelta();
        // Writes the bias to elements 9 to 11 and returns the uncertainty, so the array follows
        // the column order from 11 on.
        actual[12] = vqf.getBiasEstimate(actual + 9);
        actual[13] = 0.0;
        for (std::size_t i = 0; i < 13; ++i) {
            ASSERT_NEAR(actual[i], std::stod(f[11 + i]), kTolerance) << name << " k=" << k << " output " << i;
        }
        ASSERT_EQ(vqf.getRestDetected(), f[24] == "1") << name << " k=" << k;
        ASSERT_EQ(vqf.getMagDistDetected(), f[25] == "1") << name << " k=" << k;
    }
    // A run absent from the file counts as 0 here, so missing rows cannot pass unnoticed.
    EXPECT_EQ(checkpoints["pub9d"], 61);
    EXPECT_EQ(checkpoints["pub6d"], 61);
}

}  // namespace
}  // namespace tavorin
