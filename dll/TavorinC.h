/*
 * The C interface of libtavorin, for programs that cannot use the C++
 * namespace interface. Plain C99: no C++ types cross it.
 *
 * - Texts are zero-terminated UTF-8 strings. The port is the serial device
 *   path given to setConnection.
 * - Truth results are 1 and 0. A null pointer, a count of 0 or less or an
 *   empty port makes a function return 0 (or do nothing).
 * - The caller owns every array and sizes it rows times columns doubles;
 *   rows follow one another, column by column. A value that is absent is
 *   the quiet NaN with the bits 0x7FF8000000000000.
 * - No exception leaves these functions: a failure inside the library is
 *   written to the diagnostic log and the function returns 0 (or false).
 * - The functions keep process-wide state without a lock: calls must not
 *   overlap. Call them from one thread, or serialise them yourself.
 */
#ifndef TAVORIN_C_H
#define TAVORIN_C_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Connection and sample rows ---- */

/* connect non-zero: opens (or updates) the serial link of the port at
 * 460800 baud with hardware flow control; 0: closes it and returns once it
 * is closed (0 when that takes longer than 2.5 s). 1 on success. */
int32_t setConnection(const char* port, bool connect);

/* Columns of an IMU row: timestamp (s), acceleration x y z, magnetic field
 * x y z, angular rate x y z, high-g acceleration x y z, quaternion w x y z,
 * pressure. */
int32_t getImuColumns(void);
/* Columns of a status row: timestamp (s), battery voltage, inside
 * temperature, external input present, RSSI. */
int32_t getStatusColumns(void);

/* Waits for up to `rows` rows of the node's newest samples, each showing the
 * latest value of every quantity; time-out 0 waits until all rows are
 * written (the calling thread polls without pause). Returns the rows
 * written. */
int32_t getImuSamples(const char* port, int32_t node, double* values, int32_t rows, uint32_t timeoutMs);
/* As getImuSamples, one row per sample: column 0 the timestamp, column c
 * the ADC value of channel c (1 <= c < columns). */
int32_t getADCSamples(const char* port, int32_t node, double* values, int32_t rows, int32_t columns,
                      uint32_t timeoutMs);
/* Status rows received since the last call, the newest `rows` of them; with
 * nothing new, one row repeating the last status. */
int32_t getStatusSamples(const char* port, int32_t node, double* values, uint32_t rows);
/* Reads, then zeroes, the node's lost and received sample counters; leaves
 * both untouched when the node has no buffer. */
void getDataLossStats(const char* port, int32_t node, uint64_t* lost, uint64_t* received);

/* ---- Node control, orientation and firmware ---- */

/* Sends the operating mode (low byte: 0 active, 1 standby, 2 sleep,
 * 3 deep sleep). 1 when the command was sent. */
int32_t setOperatingMode(const char* port, int32_t node, uint32_t mode);
/* Settings of the orientation estimation of every node; resets every
 * estimator. Always 1. */
int32_t setOrientationSettings(bool enable, bool useCompass, bool enableBiasEstimation, bool resetInRest);
/* A new orientation estimator for every node known on the port. */
int32_t resetOrientationAlgorithm(const char* port);
/* Process-wide: raw ADC counts instead of converted values, for every
 * connection, replay and conversion. */
void setUseRawADCSamples(bool raw);
/* Starts the firmware update of the node from the file; `options` switches
 * all four file checks on or off together. Returns at once. */
void firmwareUpdate(const char* port, int32_t node, const char* path, bool options);
/* 0 idle or finished, 1 running, 2 failed. */
int32_t getFirmwareUpdateStatus(void);

/* ---- Data-acquisition channel settings ---- */

/* Edits one analog channel (1 to 8) of a data-acquisition node and its two
 * bipolar supplies (+/- voltage0 and +/- voltage1) and sends both records.
 * inputMode 0-4; the current, divided by 1000, is stored for input mode 2.
 * true when both records were sent. */
bool updateVyraSettings(const char* port, int32_t node, int32_t channel, int32_t instanceMask,
                        int32_t enableSampling, int32_t gain, float bias, float supplyVoltage0,
                        float supplyVoltage1, float current, int32_t coupling, uint32_t inputMode);

#ifdef __cplusplus
}
#endif

#endif /* TAVORIN_C_H */
