/*
 * Collects samples per source, runs them through sliding FFT windows on a worker thread and keeps
 * the newest spectra for readers. A batch goes from the listener through ReceivedSamples into a
 * handler's queue, ProcessPass feeds the queue to the windows, and UpdateFFT stores the spectra
 * that getFFTs hands out. The handler map, the requested channels and the listener are shared
 * under apiMutex; each handler guards its own queues, windows and results with handlerMutex_.
 * Samples are dropped until FFTStart has requested a channel.
 */
#include "io/FFTHandler.h"

#include <boost/asio/post.hpp>

#include "data/Threads.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"

namespace tavorin {
namespace {

constexpr std::size_t kReservedSamples = 1000;
constexpr std::size_t kMaxPendingSamples = 5000;

// Taken in this order: bufferMutex, destructMutex, apiMutex, a handler's
// lock, the windows' lock. The receive path and the workers only try
// destructMutex, so a stop that holds it while joining never waits for them.
std::mutex bufferMutex;
std::mutex destructMutex;
std::mutex apiMutex;

// Guarded by apiMutex.
std::map<std::wstring, std::shared_ptr<FFTHandler>> handlers;
std::set<ChannelSpec> channels;
std::shared_ptr<FFTstreamListener> listener = std::make_shared<FFTstreamListener>();

// Separate from apiMutex because ReceivedSamples constructs a handler with apiMutex held, and that
// constructor reads the runtime.
std::mutex runtimeMutex;
FFTHandlerRuntime runtime;

FFTHandlerRuntime completed(FFTHandlerRuntime settings)
{
    if (!settings.executor) {
        // Posted rather than run in place: AddSample runs under the handler lock, and UpdateFFT
        // takes that lock again to store a spectrum.
        settings.executor = [](FFTwrapper::Job job) {
            boost::asio::post(AsyncThread::GetIOContext(ContextType::FFT), std::move(job));
        };
    }
    if (!settings.now) {
        settings.now = &FFTwrapper::Clock::now;
    }
    return settings;
}

}  // namespace

// ---- the interface ----------------------------------------------------------

void FFTInit(unsigned int power, unsigned int interval, FFTWindowFunction window, bool removeMean)
{
    std::shared_ptr<StreamListener> registered;
    {
        std::lock_guard<std::mutex> api(apiMutex);
        FFTwrapper::InitFFT(FFTSettings(power, interval, window, removeMean));
        registered = listener;
    }
    // Outside apiMutex: the connection layer may deliver samples, which take
    // apiMutex, while holding its own listener lock.
    ConnectionAddListener(registered, L"");
}

void FFTStart(const ChannelSpec& channel)
{
    std::lock_guard<std::mutex> api(apiMutex);
    // A repeated request leaves one entry. The next pass copies the set and so picks the channel
    // up.
    channels.insert(channel);
}

void FFTStop()
{
    // A pass holds destructMutex to its end, so this waits for a running one. Later passes fail to
    // get it and return, so no worker being joined below can be waiting for apiMutex.
    std::lock_guard<std::mutex> destruct(destructMutex);
    std::lock_guard<std::mutex> api(apiMutex);
    channels.clear();
    for (auto& [source, handler] : handlers) {
        // Stopped explicitly, since a caller of Find may still hold the handler and dropping this
        // reference need not destroy it.
        handler->Stop();
        handler.reset();
    }
    handlers.clear();
}

FFTSpectra FFTGet(const std::wstring& source, const ChannelSpec& channel, bool take)
{
    std::lock_guard<std::mutex> api(apiMutex);
    const auto found = handlers.find(source);
    return found == handlers.end() ? FFTSpectra() : found->second->getFFTs(channel, take);
}

void FFTGiveBack(const std::wstring& source, FFTSpectra&& spectra)
{
    std::lock_guard<std::mutex> api(apiMutex);
    const auto found = handlers.find(source);
    if (found != handlers.end()) {
        found->second->giveBack(std::move(spectra));
    }
    // Frees what the handler did not keep, so the caller's map ends up empty for an unknown source
    // too.
    spectra.clear();
}

std::shared_ptr<StreamListener> FFTGetListener()
{
    std::lock_guard<std::mutex> api(apiMutex);
    return listener;
}

void FFTstreamListener::Received(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                                 const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                                 const std::shared_ptr<std::vector<Sample>>& samples) const
{
    if (samples) {
        FFTHandler::ReceivedSamples(source, node, samples);
    }
}

FFTstreamListener::~FFTstreamListener() = default;

// ---- the handlers -----------------------------------------------------------

void FFTHandler::SetRuntime(FFTHandlerRuntime settings)
{
    std::lock_guard<std::mutex> lock(runtimeMutex);
    runtime = std::move(settings);
}

FFTHandlerRuntime FFTHandler::Runtime()
{
    std::lock_guard<std::mutex> lock(runtimeMutex);
    return runtime;
}

// The worker starts inside the initializer list and uses the mutexes, the condition variable and
// stop_ at once. This works because worker_ is declared last and is therefore constructed after
// them.
FFTHandler::FFTHandler()
    : runtime_(completed(Runtime())), worker_(std::make_unique<std::thread>([this] { ProcessBuffer(); }))
{
}

FFTHandler::~FFTHandler()
{
    if (worker_) {
        Stop();
    }
}

void FFTHandler::ReceivedSamples(const std::wstring& source, unsigned int node,
                                 const std::shared_ptr<std::vector<Sample>>& samples)
{
    // Makes receivers and passes of all handlers take turns. Without it, one of them holding
    // destructMutex would make another's try fail, and a batch would be dropped as if a stop were
    // running.
    std::lock_guard<std::mutex> buffer(bufferMutex);
    std::unique_lock<std::mutex> destruct(destructMutex, std::try_to_lock);
    if (!destruct.owns_lock()) {
        TAVORIN_LOG(0, L"FFT is in destructing, port=" << source << L", addrID=" << node);
        return;
    }
    std::lock_guard<std::mutex> api(apiMutex);
    // Checked before the map is touched, so a source gets no handler and no thread while nothing
    // is requested.
    if (channels.empty()) {
        return;
    }
    auto& handler = handlers[source];
    if (!handler) {
        handler = std::make_shared<FFTHandler>();
    }
    std::lock_guard<std::mutex> lock(handler->handlerMutex_);
    handler->Queue(node, *samples);
}

void FFTHandler::Queue(unsigned int node, const std::vector<Sample>& samples)
{
    auto [entry, created] = pending_.try_emplace(node);
    std::vector<Sample>& queued = entry->second;
    if (created) {
        queued.reserve(kReservedSamples);
    }
    // Tested before appending, so a queue may exceed the limit by one batch: 5000 queued samples
    // plus 200 make 5200, and the next batch clears those before it is added.
    if (queued.size() > kMaxPendingSamples) {
        queued.clear();
        TAVORIN_LOG(-1, L"Clearing FFT buffer");
    }
    queued.insert(queued.end(), samples.begin(), samples.end());
}

std::shared_ptr<FFTHandler> FFTHandler::Find(const std::wstring& source)
{
    std::lock_guard<std::mutex> api(apiMutex);
    const auto found = handlers.find(source);
    return found == handlers.end() ? nullptr : found->second;
}

void FFTHandler::RemoveAll()
{
    // Must return before the lock below is taken, because FFTStop locks destructMutex itself and
    // the mutex is not recursive.
    FFTStop();
    std::lock_guard<std::mutex> destruct(destructMutex);
    std::shared_ptr<StreamListener> registered;
    {
        std::lock_guard<std::mutex> api(apiMutex);
        // Moved out under apiMutex but unregistered after its release, for the same reason as in
        // FFTInit. Samples delivered meanwhile find destructMutex taken and are turned away
        // without blocking.
        registered = std::move(listener);
        listener.reset();
    }
    ConnectionRemoveListener(registered, L"");
}

void FFTHandler::ProcessBuffer()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(stopMutex_);
            if (stop_) {
                return;
            }
        }
        if (runtime_.passPeriod) {
            ProcessPass();
        }
        // The predicate is tested under stopMutex_ before sleeping, so a stop set during a pass is
        // noticed even though its notification found nobody waiting.
        std::unique_lock<std::mutex> lock(stopMutex_);
        if (runtime_.passPeriod) {
            wake_.wait_for(lock, *runtime_.passPeriod, [this] { return stop_; });
        } else {
            wake_.wait(lock, [this] { return stop_; });
        }
    }
}

void FFTHandler::ProcessPass()
{
    std::lock_guard<std::mutex> buffer(bufferMutex);
    std::unique_lock<std::mutex> destruct(destructMutex, std::try_to_lock);
    // Skipping loses nothing by itself: the samples stay queued for a later pass or until Stop
    // clears them.
    if (!destruct.owns_lock()) {
        TAVORIN_LOG(0, L"FFT is in destructing");
        return;
    }
    // A copy: FFTStart must not change the set under the pass.
    std::set<ChannelSpec> requested;
    {
        std::lock_guard<std::mutex> api(apiMutex);
        requested = channels;
    }
    std::lock_guard<std::mutex> lock(handlerMutex_);
    for (auto& [node, samples] : pending_) {
        for (const Sample& sample : samples) {
            AddSample(sample, node, requested);
        }
        // Keeps the node's entry and its capacity, so the next batches refill the same memory.
        samples.clear();
    }
}

// Takes no lock itself: ProcessPass calls it with handlerMutex_ held, which access to windows_
// needs.
void FFTHandler::AddSample(const Sample& sample, unsigned int node, const std::set<ChannelSpec>& requested)
{
    for (const ChannelSpec& channel : requested) {
        if (channel.valueType == VALUE_DISABLED || channel.valueFunction != FUNCTION_FFT) {
            continue;
        }
        auto& window = windows_[{node, channel}];
        if (!window) {
            window = std::make_shared<FFTwrapper>(this, node, channel, runtime_.executor, runtime_.now);
        }
        // The window keeps the FFT spec as its key, while the raw value is read through a copy
        // whose value function is off.
        ChannelSpec series = channel;
        series.valueFunction = FUNCTION_NONE;
        double value = 0.0;
        if (DataGetValue(sample, series, value)) {
            window->AddFFTValue(value, sample.lostSamples);
        }
    }
}

void FFTHandler::UpdateFFT(const ChannelSpec& channel, unsigned int node, const std::vector<double>& spectrum)
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    std::vector<double>& result = results_[channel][node];
    // A taken spectrum left no buffer behind: a given-back one has its room
    // and its pages already.
    if (result.capacity() < spectrum.size() && !spares_.empty()) {
        result.swap(spares_.back());
        spares_.pop_back();
    }
    // Copy assignment reuses the vector's storage when its capacity suffices, which is why a spare
    // is swapped in first.
    result = spectrum;
}

void FFTHandler::giveBack(FFTSpectra&& spectra)
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    for (auto& entry : spectra) {
        // With four windows and three spares, the first buffer offered is kept and the rest stay
        // with the caller. A stopped handler has no windows and keeps none.
        if (spares_.size() >= windows_.size()) {
            break;
        }
        spares_.push_back(std::move(entry.second));
    }
}

FFTSpectra FFTHandler::getFFTs(const ChannelSpec& channel, bool take)
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    const auto found = results_.find(channel);
    if (found == results_.end()) {
        return {};
    }
    if (!take) {
        return found->second;
    }
    // Moves out the spectra of all nodes of the channel. With the entry erased, a further call
    // returns an empty map until UpdateFFT stores a new spectrum.
    FFTSpectra taken = std::move(found->second);
    results_.erase(found);
    return taken;
}

// The order matters: the worker is joined first so that no pass can create windows while they are
// dropped. A repeated call finds worker_ empty and skips the join. results_ is left alone, so
// getFFTs still answers on a stopped handler.
void FFTHandler::Stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        stop_ = true;
    }
    // Without interrupts a worker sees the stop after its pause.
    if (utils::useInterrupts() || !runtime_.passPeriod) {
        wake_.notify_all();
    }
    // Under FFTStop this runs with destructMutex and apiMutex held, so the callback must not call
    // functions that lock them.
    if (runtime_.onStopping) {
        runtime_.onStopping();
    }
    if (worker_) {
        worker_->join();
        worker_.reset();
    }
    // Cancelled outside the handler lock: a running computation holds its
    // window's lock while it waits for the handler lock to hand over.
    std::map<WindowKey, std::shared_ptr<FFTwrapper>> stopped;
    {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        stopped.swap(windows_);
        pending_.clear();
        spares_.clear();
    }
    for (auto& [key, window] : stopped) {
        window->Cancel();
        window.reset();
    }
}

std::size_t FFTHandler::PendingSamples(unsigned int node) const
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    const auto found = pending_.find(node);
    return found == pending_.end() ? 0 : found->second.size();
}

std::size_t FFTHandler::WindowCount() const
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    // Counts node and channel pairs: two nodes with three requested channels each give six.
    return windows_.size();
}

}  // namespace tavorin
