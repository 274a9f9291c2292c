// The firmware update of one node or gateway behind a port: what it keeps of
// the firmware update file, of the device's version answer and of its
// caller's options, the checks of file against device, the transfer data of
// every target, and the progress reports it queues for its listeners.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"
#include "data/ServiceResponseGetVersion.h"
#include "dll/ConnectionSettings.h"

namespace boost::system {
class error_code;
}

namespace tavorin {

class FirmwareSettings;
class FirmwareUpdateFile;

// The progress kinds the firmware update reports; callers dispatch on them.
namespace RRPInfo {
constexpr RRPInfoType Started{0};
constexpr RRPInfoType Refused{1};
constexpr RRPInfoType FileFormat{2};
constexpr RRPInfoType FileResetAdvice{3};
constexpr RRPInfoType DeviceHardware{4};
constexpr RRPInfoType DeviceFirmwareID{5};
constexpr RRPInfoType DeviceRevision{6};
constexpr RRPInfoType DeviceVersion{7};
constexpr RRPInfoType FileHardware{8};
constexpr RRPInfoType FileFirmwareID{9};
constexpr RRPInfoType FileRevision{10};
constexpr RRPInfoType FileVersion{11};
constexpr RRPInfoType Components{12};
constexpr RRPInfoType Validation{13};
constexpr RRPInfoType Transfer{14};
constexpr RRPInfoType Update{15};
constexpr RRPInfoType Failure{16};
constexpr RRPInfoType ResetDefaults{17};
// The last report of an update run: success, and in words the versions
// before and after, or what failed.
constexpr RRPInfoType Outcome{18};
}  // namespace RRPInfo

// One firmware component of a device, or one target of a file.
struct TargetInfo {
    std::wstring name;
    // 24 bits used.
    std::uint32_t pcaNumber = 0;
    // Board version, major << 16 | minor << 8 | patch (device side only).
    std::uint32_t pcaVersion = 0;
    std::uint32_t version = 0;
    // Carried along, never shown.
    std::uint8_t entryCode = 0;
    // 0xFF: unknown; 0: the main application.
    std::uint8_t target = 0xFF;
};

// What the transfer needs of one target of the file.
struct TargetData {
    // The prefix goes in front of chunk 0 when that is sent next.
    bool prefixPending = false;
    std::uint32_t nextChunk = 0;
    // Name and bytes of a file uploaded to the node's file system instead
    // of an image.
    std::wstring uploadName;
    std::vector<unsigned char> uploadData;
    // The image cut into transfer chunks.
    std::vector<std::vector<unsigned char>> chunks;
    // Big-endian board number (24 bits) under the firmware id.
    std::vector<unsigned char> prefix;
    // Start address record bytes followed by the first data record's bytes.
    std::vector<unsigned char> loaderPayload;
    // Seconds to wait for the device after its loader ran.
    std::uint32_t bootTime = 0;
    TargetInfo info;
};

// The model name and the id as four or more upper-case hexadecimal digits.
std::wstring HardwareIDToString(ServiceHardwareTypeID id);
// "major.minor.patch".
std::wstring VersionNumberToString(std::uint32_t version);
// One row of the component table: 8 fields joined by tabs; a negative index
// and zero numbers are left empty.
std::wstring TargetInfoToString(std::int32_t index, const TargetInfo& device, const TargetInfo& file,
                                const std::wstring& extra);

class RRPstreamListener;
class TimerQueue;
class OneShotTimer;

// One update run at a time per (port, node). A short worker thread starts a
// run; every later step happens in a 200 ms tick on the Serial context or in
// the callbacks of the handler's listener that carry the device's answers.
//
// Lock order: destructMutex, handlersMutex, stateMutex, timeoutMutex,
// reportMutex. Listener callbacks only try destructMutex (shared) and drop
// the event when a handler is being created or removed; the queue check of
// a tick reads the registry before it takes stateMutex; calls into the
// link registry that may close or open a link, and the queueing of an
// upload, are made once stateMutex has been released.
class RRPHandler : public std::enable_shared_from_this<RRPHandler> {
public:
    // The states of a run.
    static constexpr std::uint32_t StateReady = 0;
    static constexpr std::uint32_t StateAsked = 1;
    static constexpr std::uint32_t StateValidated = 2;
    static constexpr std::uint32_t StateQueued = 3;
    static constexpr std::uint32_t StateResetting = 4;
    static constexpr std::uint32_t StateUploading = 5;
    static constexpr std::uint32_t StateUploaded = 6;
    static constexpr std::uint32_t StateLocked = 7;
    static constexpr std::uint32_t StateTargetSet = 8;
    static constexpr std::uint32_t StateSending = 9;
    static constexpr std::uint32_t StateChecking = 10;
    static constexpr std::uint32_t StateLoading = 11;
    static constexpr std::uint32_t StateDisconnecting = 12;
    static constexpr std::uint32_t StateBooting = 13;
    static constexpr std::uint32_t StateComponentLoading = 14;
    static constexpr std::uint32_t StateComponentWait = 15;
    static constexpr std::uint32_t StateReconnected = 16;
    static constexpr std::uint32_t StateReconnectWait = 17;
    static constexpr std::uint32_t StateMustUnlock = 18;
    static constexpr std::uint32_t StateUnlocking = 19;
    static constexpr std::uint32_t StateFailed = 20;
    static constexpr std::uint32_t StateDone = 21;
    // Ticks an UNLOCK_FLASH waits for its answer, and how many are sent
    // before the run ends with the flash possibly still locked.
    static constexpr std::uint32_t kUnlockTimeout = 25;
    static constexpr std::uint32_t kUnlockAttempts = 4;
    // Tenths of a second a rebooted device has to answer once its boot
    // time has passed; its link retries its opening meanwhile.
    static constexpr std::uint32_t kRebootAnswerWait = 100;
    // Seconds between the openings of a rebooted device's link while the
    // run waits for it, unless the link's own reconnect interval is shorter.
    static constexpr std::uint32_t kReopenSeconds = 2;

    // Fields as a new handler has them; no timer and no listener until the
    // library functions start it.
    RRPHandler(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);
    ~RRPHandler();
    RRPHandler(const RRPHandler&) = delete;
    RRPHandler& operator=(const RRPHandler&) = delete;

    // Drops every handler (library teardown); their ticks end.
    static void RemoveAll();
    // The registered handler of (port, node), or empty.
    static std::shared_ptr<RRPHandler> Find(const std::wstring& port, std::uint32_t node);
    // The timers of handlers made from now on; empty: the Serial context.
    static void SetTimerQueue(std::shared_ptr<TimerQueue> queue);

    const std::wstring& GetPort() const { return port; }
    std::uint32_t GetAddrID() const { return node; }

    // Begins a run on a worker thread named "RRPHandler"; a handler whose
    // last run ended begins like a new one, its settings kept.
    void Start(bool validate);
    // Returns once the threads that began runs have ended.
    void WaitForWorker();

    std::atomic<std::uint32_t> state{0};
    // The state at which the run ends: 2 when it only validates, 4 for a
    // reset to defaults only, 21 for an update.
    std::uint32_t stopState = 0;
    const std::wstring port;
    const std::uint32_t node;
    bool resetDefaults = false;
    bool validateHardwareID = true;
    bool validateHardwareRevision = true;
    bool validateFirmwareID = true;
    bool validateComponents = true;
    std::shared_ptr<ServiceResponseGetVersion> deviceVersion;
    // Position in `components` of the component being updated.
    std::uint32_t componentIndex = 0;
    // Ticks until the next step; also set by upload progress, which takes
    // no stateMutex.
    std::atomic<std::int32_t> stepCountdown{0};
    // Ticks before the link of a rebooting device is closed.
    std::uint32_t disconnectDelay = 5;
    // Tenths of a second waited in a waiting state.
    std::uint32_t waitCounter = 0;
    // Repeats left after a time-out of the version request or of a chunk.
    std::uint32_t retries = 3;
    // The last request whose answer is awaited, sent again when the link
    // comes back from a reconnect.
    std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> pendingRequest;
    // A time-out while the flash was locked: the run fails once unlocked.
    bool failAfterUnlock = false;
    // UNLOCK_FLASH requests sent since the flash was last locked; one
    // unanswered is sent again, each on its own time-out, a few times.
    std::uint32_t unlockAttempts = 0;
    // The main application's version before the run, when the device told it.
    std::optional<std::uint32_t> versionBefore;
    // The rebooted device's answer was checked: deviceVersion is the new one.
    bool rebootChecked = false;

    // Reads and checks the file, fills `file` and the target map; empty on
    // success, else the message.
    std::wstring OpenFWUFile(FirmwareUpdateFile& file);
    // True when the target has anything to transfer.
    bool ParseTargetComponent(std::uint32_t index, const FirmwareUpdateFile& file);

    bool GetFWUInfo(const FirmwareUpdateFile& file, std::wstring& hardware, std::wstring& firmwareID,
                    std::wstring& revision, std::wstring& version) const;
    bool GetDevInfo(std::wstring& hardware, std::wstring& firmwareID, std::wstring& revision,
                    std::wstring& version) const;
    // The device's components paired with the file's targets, a row each.
    bool GetTargetInfo(std::wstring& text) const;
    // The caller clears the flags first: they are only ever set here.
    bool ValidateInfo(const FirmwareUpdateFile& file, const std::shared_ptr<ServiceResponseGetVersion>& version,
                      bool& hardwareOK, bool& firmwareOK, bool& revisionOK) const;
    // Whether the mini family's main application of that version runs on a
    // board of a related type.
    static bool IsMiniMixedFirmwareSupported(std::uint32_t version);
    // The port the updater reports under while it checks a file without a
    // device.
    static std::wstring rrpPortName() { return L"rrpPort"; }

    void ValidateDevice();
    void ValidateFile(const FirmwareUpdateFile& file);

    // The run's steps; callers hold stateMutex.
    void Validate();
    void Reprogram();
    void NextState();
    void StateInfo();
    // Sends the device's version request in both numberings.
    void AskVersion();
    void StateValidate();
    void StateQueue();
    void StateResetDefaults();
    void StateUploadFile();
    void StateUploadFileFinished();
    void StateLock();
    void StateSetTarget();
    void StateData();
    void SendData();
    void StateCRC();
    void StateLoader();
    void StateDisconnect();
    void StateWait();
    void StateReconnect();
    void StateWaitComponent();
    void StateWaitReconnect();
    void StateUnlock();
    // The rebooted device's version decides: "OK" when it runs the file's
    // version, else a failure naming both, or one when it did not answer.
    void CheckRebooted();
    // After an UNLOCK_FLASH timed out: sends it again unless all attempts
    // are spent (false).
    bool UnlockAgain();
    void StateFinished();

    // The answers of the device and the link, from the handler's listener.
    void OnServiceResponse(const std::shared_ptr<ServiceResponse>& response);
    void OnServiceResponseGetVersion(const ServiceResponseGetVersion& version);
    void OnRRPResponse(const RRPResponse& reply);
    void OnFormatResponse(bool result);
    // Takes no stateMutex: it runs where flash queue locks are held. Only
    // the reports of the upload the run waits for count.
    void OnFlashUploadProgress(int percent, const std::wstring& text);
    void OnDisconnect();
    // The link is open again after a reconnect.
    void OnLinkOpened();
    // One tick.
    void OnTimer(const boost::system::error_code& error);

    // One step of the image checksum; the byte enters the low 8 bits.
    static std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t byte);

    void SendProgress(RRPInfoType kind, const std::wstring& text, bool success);
    // Reports a failure that the run's outcome names unless an earlier one
    // came first.
    void SendFailure(RRPInfoType kind, const std::wstring& text);
    // The main application's version the device reports.
    static std::uint32_t RunningVersion(const ServiceResponseGetVersion& version);
    // What the run waits for in a state, in words.
    std::wstring StepText(std::uint32_t at);
    // Hands the queued reports over, oldest first, and empties the queue.
    std::vector<RRPProgress> TakeReports();

    // Prepared targets by their position in the file.
    const std::map<std::uint32_t, TargetData>& GetTargets() const { return targets; }
    // Target indices to update, sorted once the file was checked; empty: all.
    const std::vector<std::uint32_t>& GetComponents() const { return components; }
    // The update file this handler was made for.
    const std::wstring& GetFileName() const { return fileName; }

private:
    friend class RRPstreamListener;
    friend void FirmwareReprogram(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);
    friend void FirmwareValidate(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);

    // The four texts of the device or the file, from the kind of its hardware text on.
    void sendTexts(RRPInfoType hardwareKind, const std::wstring& hardware, const std::wstring& firmwareID,
                   const std::wstring& revision, const std::wstring& version);
    // The target of the component being updated, made when absent; an empty
    // one when no component is current.
    TargetData& currentTarget();
    bool lastComponent() const;
    void arm(std::uint32_t ticks);
    void disarm();
    void sendRRP(std::uint8_t type, const std::vector<std::uint8_t>& payload);
    // Whether the loader of the current target reboots the device.
    bool loaderReboots();
    // The run's own upload whose reports count from now on; empty: none.
    void awaitUpload(const std::wstring& remoteName);
    // Opens the link of a rebooting device again when it went while the
    // device has not answered.
    void reopenLink();
    // The saved settings, as a link that retries its opening quietly while
    // the rebooting device is away: it was open before the run.
    ConnectionSettings reopenSettings() const;
    // Once the run has ended: the link opened again takes its own settings
    // back, and with them its reconnect rule.
    void restoreLink();
    // Keeps the run's first failure for its outcome.
    void noteFailure(const std::wstring& text);
    // Once per update run: the Outcome report.
    void sendOutcome();
    // Runs `step` under stateMutex, then what it left for after the lock.
    void underState(const std::function<void()>& step);
    // Under stateMutex: runs once stateMutex has been released.
    void afterState(std::function<void()> call);
    // Registers the listener and waits for the first tick.
    void begin();
    // Ends the ticks and unregisters the listener; under destructMutex.
    void retire();
    void wait(std::chrono::milliseconds delay);
    // What a tick of a queued run found out before it took stateMutex.
    struct QueueCheck {
        bool checked = false;
        // First of its port, no other handler there busy.
        bool first = false;
        // No transfer of the node is queued or running, and none can start.
        bool transfersEnded = false;
    };
    // Made outside stateMutex: it takes the registries' locks.
    QueueCheck checkQueue();
    // The tick's dispatch by state, under stateMutex; returns the next wait.
    std::chrono::milliseconds dispatch(const QueueCheck& queue);
    // Under handlersMutex: whether this handler is the first queued one of
    // its port and no other is busy there.
    bool firstInQueue() const;
    // Finds the handler; a shared pointer to it is not taken out of the
    // registry by listener callbacks.
    static RRPHandler* findLocked(const std::wstring& port, std::uint32_t node);
    static void start(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings,
                      bool validate);

    std::wstring fileName;
    // Target indices to update; empty: all.
    std::vector<std::uint32_t> components;
    // Prepared targets by their position in the file.
    std::map<std::uint32_t, TargetData> targets;
    // The link's settings from the loader's start to the end of the run:
    // the link is opened with them again after the reboot.
    ConnectionSettings savedSettings;
    // The link was opened again with reopenSettings().
    bool linkReplaced = false;
    // The version of the file's main application, as the validation read it.
    std::wstring fileVersion;
    bool outcomeSent = false;
    // While it lives, no transfer of the node starts (FlashAPI's firmware
    // hold): from the start of an update or reset run to its end.
    std::shared_ptr<const void> transferHold;
    // The queued run said that it waits for the node's transfers.
    bool transfersAwaited = false;

    std::shared_ptr<RRPstreamListener> listener;
    std::mutex timeoutMutex;
    bool timeoutArmed = false;
    std::uint32_t timeoutTicks = 0;
    // Under timeoutMutex: the remote name of the run's own upload while the
    // run waits for it; empty otherwise.
    std::wstring awaitedUpload;
    std::mutex reportMutex;
    std::vector<RRPProgress> reports;
    // Under reportMutex: the run's first failure, in words.
    std::wstring failure;
    std::mutex stateMutex;
    std::vector<std::function<void()>> afterStateCalls;
    std::unique_ptr<OneShotTimer> timer;
    std::atomic<bool> retired{false};
    // Workers that have not ended yet.
    std::mutex workerMutex;
    std::condition_variable workerEnded;
    unsigned workersRunning = 0;
    // An empty target for steps without a current component.
    TargetData noTarget;

    // Every handler, in creation order; one per (port, node).
    static std::vector<std::shared_ptr<RRPHandler>> handlers;
    static std::mutex handlersMutex;
    // Held (exclusively) while handlers are created, started from the
    // library functions or removed.
    static std::shared_mutex destructMutex;
};

// Checks the settings' file, with the device when `port` names a link; an
// empty port checks the file alone and reports under "rrpPort". A handler
// that exists for (port, node) is started again with its own settings.
void FirmwareValidate(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);
// A full update, or a reset to defaults only when the settings ask for a
// reset and name no file. Returns at once; all results come as reports.
void FirmwareReprogram(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);

}  // namespace tavorin
