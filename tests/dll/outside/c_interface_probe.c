/* A C99 program that drives a simulated node through the C interface, as a
 * program that cannot use C++ would: connect, read IMU and status rows and
 * the loss counters, disconnect. With "rows" after the port, rows must come.
 * Exit status 0 when every check held; the first failed check is printed. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "dll/TavorinC.h"

#define ROWS 20

static int failed(const char* what)
{
    fprintf(stderr, "c_interface_probe: %s\n", what);
    return 1;
}

int main(int argc, char** argv)
{
    const char* port;
    static double imu[ROWS * 18];
    static double status[ROWS * 5];
    int32_t rows = 0;
    int32_t statusRows = 0;
    int32_t row;
    int attempt;
    int needRows;
    uint64_t lost = 7;
    uint64_t received = 9;

    if (argc < 2 || argc > 3) {
        return failed("usage: c_interface_probe <tty> [rows]");
    }
    port = argv[1];
    needRows = argc == 3 && strcmp(argv[2], "rows") == 0;
    printf("columns %d %d\n", (int)getImuColumns(), (int)getStatusColumns());
    if (getImuColumns() != 18 || getStatusColumns() != 5) {
        return failed("column counts");
    }
    if (setConnection(port, true) != 1) {
        return failed("connect");
    }
    if (getFirmwareUpdateStatus() != 0) {
        return failed("firmware status after connect");
    }
    rows = getImuSamples(port, 1, imu, ROWS, needRows ? 15000 : 2000);
    if (rows < 1 && needRows) {
        return failed("no IMU row within 15 s");
    }
    for (row = 0; row < rows; ++row) {
        const double* values = imu + row * 18;
        if (isnan(values[0]) || isnan(values[1]) || isnan(values[2]) || isnan(values[3])) {
            return failed("IMU row without timestamp or acceleration");
        }
        if (row > 0 && !(values[0] > values[-18])) {
            return failed("IMU timestamps do not grow");
        }
    }
    printf("imu %d rows\n", (int)rows);

    /* Status comes every second or so: wait for it with IMU reads. */
    for (attempt = 0; attempt < (needRows ? 150 : 5) && statusRows == 0; ++attempt) {
        statusRows = getStatusSamples(port, 1, status, ROWS);
        if (statusRows == 0) {
            getImuSamples(port, 1, imu, ROWS, 100);
        }
    }
    if (statusRows == 0 && needRows) {
        return failed("no status row");
    }
    printf("status %d rows\n", (int)statusRows);

    getDataLossStats(port, 1, &lost, &received);
    if (needRows && (received == 9 || received == 0)) {
        return failed("loss counters");
    }
    printf("received %llu lost %llu\n", (unsigned long long)received, (unsigned long long)lost);

    if (getImuSamples(port, 1, imu, -1, 10) != 0 || getADCSamples(port, 1, imu, 1, 0, 10) != 0) {
        return failed("negative or zero counts were not refused");
    }
    if (setConnection(port, false) != 1) {
        return failed("disconnect");
    }
    printf("ok\n");
    return 0;
}
