/*
 * Converts two independent records, the socket settings and the stream filter, to and from text.
 * Each has its own table of fields, built on first use, and its text constructor, ToString and
 * GetOptionDescription all go through that table. Limits and clamps belong to reading text; the
 * constructors taking single values store them unchanged.
 */
#include "dll/SocketSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

// Only 0 stays text; 1, 2 and 900 all come out as MESSAGE_BINARY.
MessageType clampMessageType(unsigned value) { return value == MESSAGE_TEXT ? MESSAGE_TEXT : MESSAGE_BINARY; }

SamplingType clampSamplingType(unsigned value)
{
    // The value is unsigned, so one upper limit is enough: 3 stays SAMPLING_ADC, 9 becomes
    // SAMPLING_INERTIAL_ADC. The cast relies on the enumerators running from 0 to 5 without a gap;
    // a type added after the last needs this limit moved.
    return value > SAMPLING_INERTIAL_ADC ? SAMPLING_INERTIAL_ADC : static_cast<SamplingType>(value);
}

const settings::Form<SocketSettings>& socketForm()
{
    using S = SocketSettings;
    // The port has a range where the message type has a clamp, so an outsized port is not quietly
    // folded into a different valid one. The defaults repeat the member initialisers and must stay
    // equal to them.
    static const settings::Form<S> form{"SocketSettings", {
        text::Text("hostname", &S::hostname, L"", "hostname for remote communication, \"\" for listening socket)"),
        text::Unsigned("port", &S::port, 0, text::Range<unsigned>{0, 65535},
                       "port for communication, either local listening port when hostname=\"\", "
                       "else remote host port"),
        settings::Clamped<unsigned>("messageType", &S::messageType, MESSAGE_TEXT,
                                    "type of messaging, 0:TEXT, 1:Binary", clampMessageType),
        text::Unsigned("reconnectDelay", &S::reconnectDelay, 0,
                       "seconds after which to automatically reconnect client connection, don't reconnect when 0"),
    }, settings::kServiceErrorLevel};
    return form;
}

const settings::Form<StreamFilter>& filterForm()
{
    using S = StreamFilter;
    // The samples come first in the text although their member is declared last. With every key
    // absent, configurations, commands and state are forwarded, but neither samples nor progress.
    static const settings::Form<S> form{"StreamFilter", {
        settings::Clamped<unsigned>("forwardSamples", &S::forwardSamples, SAMPLING_NONE,
                                    "forward samples over TCP connection: 0:none, 1:all, 2:inertial, 3:ADC, "
                                    "4:activity, 5:inertial+ADC",
                                    clampSamplingType),
        text::Flag("forwardConfig", &S::forwardConfig, true, "forward configs over connection)"),
        text::Flag("forwardCommand", &S::forwardCommand, true, "forward commands over connection)"),
        text::Flag("forwardState", &S::forwardState, true, "forward state over connection)"),
        text::Flag("forwardProgress", &S::forwardProgress, false, "forward progress over connection)"),
    }, settings::kServiceErrorLevel};
    return form;
}

}  // namespace

SocketSettings::SocketSettings(const std::wstring& hostname, std::uint32_t port, MessageType messageType,
                               std::uint32_t reconnectDelay)
    : hostname(hostname), port(port), messageType(messageType), reconnectDelay(reconnectDelay)
{
}

SocketSettings::SocketSettings(const std::wstring& text) { socketForm().Read(text, *this, TAVORIN_HERE); }

std::wstring SocketSettings::ToString() const { return socketForm().Write(*this); }

boost::program_options::options_description SocketSettings::GetOptionDescription() { return socketForm().Describe(); }

// The sampling type is the first parameter but the last initialiser, because members are
// initialised in declaration order. The four flags are plain booleans, so the compiler will not
// notice two swapped by a caller.
StreamFilter::StreamFilter(SamplingType forwardSamples, bool forwardConfig, bool forwardCommand, bool forwardState,
                           bool forwardProgress)
    : forwardConfig(forwardConfig), forwardCommand(forwardCommand), forwardState(forwardState),
      forwardProgress(forwardProgress), forwardSamples(forwardSamples)
{
}

StreamFilter::StreamFilter(const std::wstring& text) { filterForm().Read(text, *this, TAVORIN_HERE); }

std::wstring StreamFilter::ToString() const { return filterForm().Write(*this); }

boost::program_options::options_description StreamFilter::GetOptionDescription() { return filterForm().Describe(); }

}  // namespace tavorin
