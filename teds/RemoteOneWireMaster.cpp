/*
 * Carries 1-Wire work across a relay by packing queued commands into one inbound message and
 * matching the answers back to them by position. Configuration, search and submitted transactions
 * all feed one queue, from which RunTransfers() sends the front. currentTransfer is the gate:
 * while it is set, no other transfer is sent. ReceiveOutbound() parses the reply, lets the
 * transfer's listener evaluate it, then clears the gate and calls Process() to go on;
 * DropCurrentTransfer() does the same for an exchange without a usable answer.
 */
#include "teds/RemoteOneWireMaster.h"

#include <algorithm>
#include <utility>

namespace {

const char* const kTransferFailed = "Remote OneWire transfer failed: ";
const char* const kProtocolError = "Remote OneWire protocol error";

// The response at `index` when it answers `code`, else null.
const RemoteOneWireMaster::Response* ResponseOf(const RemoteOneWireMaster::Transfer& transfer, std::size_t index,
                                                std::uint8_t code)
{
    // ParseOutbound() stores one response per command, so both share an index. A reply cut short
    // by a bad status has fewer entries, and the callers report the null as a missing response.
    if (index >= transfer.responses.size() || transfer.responses[index].code != code) {
        return nullptr;
    }
    return &transfer.responses[index];
}

// The failure text of a status answer, or null when it passed.
const char* StatusFailure(const RemoteOneWireMaster::Response* response, const char* missing, const char* failed)
{
    if (!response) {
        return missing;
    }
    return response->status != 0 ? failed : nullptr;
}

// A text answer ends in a 0 byte; the text is what precedes the first one.
bool TakeText(const RemoteOneWireMaster::Response& response, std::string& text)
{
    // Checked before `text` is touched, so a refused answer leaves the old value. The bytes 31 2E
    // 30 00 give "1.0", a lone 00 passes as an empty text, and an answer with no bytes fails.
    if (response.data.empty() || response.data.back() != 0) {
        return false;
    }
    text.clear();
    for (const auto byte : response.data) {
        if (byte == 0) {
            break;
        }
        text.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace

// ---- transfer listeners ----------------------------------------------------

void RemoteOneWireMaster::ConfigListener::Finished(const Transfer& transfer)
{
    master.ReceiveConfigResponse(transfer);
    // Cleared whatever the checks said: Process() takes an empty configListener to mean that
    // configuration is over. This object outlives the reset because the caller still holds the
    // transfer, which owns its listener.
    master.configListener.reset();
}

void RemoteOneWireMaster::ConfigListener::TransferError(const std::string& message)
{
    master.ConfigError(message);
    master.configListener.reset();
}

void RemoteOneWireMaster::SearchListener::Finished(const Transfer& transfer)
{
    // A Search() made from within the evaluation finds searchListener still set and only raises
    // searchContinues. Once the pointer is cleared, the call is repeated and can queue a transfer.
    master.ReceiveSearchResponse(transfer, restart);
    master.searchListener.reset();
    if (master.searchContinues) {
        master.searchContinues = false;
        master.Search();
    }
}

void RemoteOneWireMaster::SearchListener::TransferError(const std::string& message)
{
    master.SearchError(message);
    master.searchListener.reset();
}

void RemoteOneWireMaster::Transaction::Listener::Finished(const Transfer& transfer)
{
    // The transaction owns the transfer and the transfer owns this listener, so a strong pointer
    // back would form a cycle. When the transaction is already gone, the outcome is dropped.
    if (const auto owner = transaction.lock()) {
        owner->FinishedTransfer(transfer);
        owner->transfer.reset();
    }
}

void RemoteOneWireMaster::Transaction::Listener::TransferError(const std::string& message)
{
    if (const auto owner = transaction.lock()) {
        owner->Error(message);
        owner->transfer.reset();
    }
}

// ---- transactions ----------------------------------------------------------

std::shared_ptr<RemoteOneWireMaster::Transaction> RemoteOneWireMaster::Transaction::Create(
    RemoteOneWireMaster& owner, const AbstractOneWireMaster::Transaction::Listener& client)
{
    return std::make_shared<Transaction>(owner, client);
}

RemoteOneWireMaster::Transaction::Transaction(RemoteOneWireMaster& owner,
                                              const AbstractOneWireMaster::Transaction::Listener& client)
    : AbstractOneWireMaster::Transaction(owner, client), remote(owner)
{
}

void RemoteOneWireMaster::Transaction::Error(const std::string& message)
{
    AbstractOneWireMaster::Transaction::Error(kTransferFailed + message);
}

bool RemoteOneWireMaster::Transaction::AddOperation(std::shared_ptr<Operation> operation)
{
    // The count travels in one byte; a wrapped count would make the
    // evaluation read past the answer.
    const std::size_t exchanged = 1 + operation->parameters.size() + operation->readLength;
    // With 2 parameter bytes and 8 bytes to read the count is 1 + 2 + 8 = 11; with 2 parameters
    // the longest read is 252.
    if (exchanged > 0xFF) {
        return false;
    }
    // Made on the first operation, not in the constructor, since shared_from_this() needs an owner
    // to exist. Submit() also tells an empty transaction by the missing transfer.
    if (!transfer) {
        transferListener = std::make_shared<Listener>(std::static_pointer_cast<Transaction>(shared_from_this()));
        transfer = std::make_shared<Transfer>();
        transfer->listener = transferListener;
    }
    // Three commands per operation, in the order FinishedTransfer() reads them back. ID and
    // parameters are copied, so later changes to the operation do not reach the message.
    transfer->commands.push_back({CMD_DATA_ID, Bytes(operation->device.id.begin(), operation->device.id.end())});
    transfer->commands.push_back({CMD_ML_ACCESS, {}});
    Bytes exchange{static_cast<std::uint8_t>(exchanged), operation->command};
    exchange.insert(exchange.end(), operation->parameters.begin(), operation->parameters.end());
    transfer->commands.push_back({CMD_ML_DATA, std::move(exchange)});
    operation->transaction = this;
    operations.push_back(std::move(operation));
    return true;
}

void RemoteOneWireMaster::Transaction::Submit()
{
    if (!transfer) {
        // Nothing to exchange: done at once, so its client does not wait.
        remote.transactions.push_back(shared_from_this());
        Finished();
        return;
    }
    remote.transfers.push_back(transfer);
    AbstractOneWireMaster::Transaction::Submit();
}

void RemoteOneWireMaster::Transaction::FinishedTransfer(const Transfer& finished)
{
    const auto self = shared_from_this();
    std::size_t index = 0;
    // Operation k, counted from 0, owns responses 3k to 3k + 2. The first failure ends the loop:
    // operations before it have already received their data, and those after it are not called.
    for (const auto& operation : operations) {
        const auto* selected = ResponseOf(finished, index++, CMD_DATA_ID);
        const auto* access = ResponseOf(finished, index++, CMD_ML_ACCESS);
        const auto* exchange = ResponseOf(finished, index++, CMD_ML_DATA);
        const std::size_t echoed = 1 + operation->parameters.size();
        const char* failure = StatusFailure(selected, "Failed to set ID", "Failed to set ID");
        if (!failure) {
            failure = StatusFailure(access, "No CMD_ML_ACCESS response", "CMD_ML_ACCESS failed");
        }
        if (!failure) {
            failure = StatusFailure(exchange, "No CMD_ML_DATA response", "CMD_ML_DATA failed");
        }
        // The answer repeats the command and its parameters ahead of the bytes read. With 2
        // parameters and 8 bytes to read it must hold 3 + 8 = 11 bytes, the first 3 of which are
        // skipped below.
        if (!failure && exchange->data.size() != echoed + operation->readLength) {
            failure = "Erroneous size for returned data";
        }
        if (failure) {
            Error(failure);
            return;
        }
        operation->Finished(Bytes(exchange->data.begin() + static_cast<std::ptrdiff_t>(echoed), exchange->data.end()));
        operation->transaction = nullptr;
    }
    Finished();
}

// ---- the master ------------------------------------------------------------

void RemoteOneWireMaster::Process()
{
    switch (state) {
    case kEnabling:
        RunTransfers();
        if (configListener) {
            return;
        }
        AbstractOneWireMaster::Process();
        // A search queued by a Ready() listener goes out now.
        RunTransfers();
        AbstractOneWireMaster::Process();
        break;
    case kReady:
        RunTransfers();
        AbstractOneWireMaster::Process();
        break;
    case kSearching:
        // Further search transfers, and work queued before the search.
        RunTransfers();
        break;
    default:
        break;
    }
}

void RemoteOneWireMaster::SearchError(const std::string& message)
{
    AbstractOneWireMaster::SearchError(kTransferFailed + message);
}

void RemoteOneWireMaster::Search()
{
    if (searchListener) {
        searchContinues = true;
        return;
    }
    // The flag is copied into the listener before it is cleared below, because the evaluation must
    // know whether three load answers stand ahead of the passes.
    searchListener = std::make_shared<SearchListener>(*this, searchRestart);
    auto transfer = std::make_shared<Transfer>();
    transfer->listener = searchListener;
    if (searchRestart) {
        transfer->commands.push_back({CMD_DATA_SEARCH_STATE, Bytes(searchState.begin(), searchState.end())});
        transfer->commands.push_back({CMD_DATA_SEARCH_COMMAND, {searchCommand}});
        transfer->commands.push_back({CMD_DATA_ID, Bytes(searchRom.id.begin(), searchRom.id.end())});
        searchRestart = false;
    }
    // Up to two devices come back per exchange. A pass takes 1 + 1 + 2 = 4 bytes of the message
    // and its full answer 2 + 2 + 10 = 14, so both answers come to 28 bytes, within the default
    // limit of 48.
    for (int pass = 0; pass < 2; ++pass) {
        transfer->commands.push_back({CMD_ML_RESET, {}});
        transfer->commands.push_back({CMD_ML_SEARCH, {}});
        transfer->commands.push_back({CMD_DATA_ID, {}});
    }
    transfers.push_back(std::move(transfer));
    Process();
}

void RemoteOneWireMaster::Enable(bool on)
{
    if (state == kDisabled && on) {
        InitializeRelay();
        state = kEnabling;
        Process();
    } else if ((state == kEnabling || state == kReady) && !on) {
        // Dropped transfers get no call to their listeners. A reply that arrives while disabled
        // finds no current transfer and is ignored by ReceiveOutbound().
        transfers.clear();
        currentTransfer.reset();
        configListener.reset();
        state = kDisabled;
        Process();
    } else if (state == kSearching) {
        Process();
    }
}

std::shared_ptr<AbstractOneWireMaster::Transaction> RemoteOneWireMaster::CreateTransaction(
    const AbstractOneWireMaster::Transaction::Listener& listener)
{
    return Transaction::Create(*this, listener);
}

void RemoteOneWireMaster::SentInbound()
{
    if (currentTransfer && currentTransfer->listener) {
        currentTransfer->listener->Sent(*currentTransfer);
    }
}

void RemoteOneWireMaster::SendInbound(const Bytes& /*message*/) {}

void RemoteOneWireMaster::InitializeRelay()
{
    if (configListener) {
        return;
    }
    configListener = std::make_shared<ConfigListener>(*this);
    auto transfer = std::make_shared<Transfer>();
    transfer->listener = configListener;
    // The order is fixed: the checks look for their answers at indexes 0 to 4. With the closing
    // poll the message is 1 + 4 * 2 + 1 = 10 bytes, so it fits the default limit before the
    // relay's own is known.
    transfer->commands = {{CMD_RESET, {}},
                          {CMD_DATA_OUTBOUND_MAX, {}},
                          {CMD_DATA_INBOUND_MAX, {}},
                          {CMD_DATA_PROTOCOL, {}},
                          {CMD_DATA_VENDOR, {}}};
    transfers.push_back(std::move(transfer));
}

void RemoteOneWireMaster::RunTransfers()
{
    // Repeats only past transfers that do not fit; after a send it returns. The conditions are
    // tested anew because TransferError() may have disabled the master or started another
    // transfer.
    while (state != kDisabled && !transfers.empty() && !currentTransfer) {
        auto transfer = transfers.front();
        transfers.pop_front();
        Bytes message;
        bool fits = true;
        for (const auto& command : transfer->commands) {
            const bool dataItem = command.code < 0x80;
            const std::size_t before = message.size();
            // Counts the code, a data item's length byte, the data and the closing poll, with one
            // byte to spare. At a limit of 48 with 10 bytes packed, a data item may carry 34
            // bytes: 10 + 3 + 1 + 34 = 48, and the message ends up 47 long. This also keeps the
            // length within its one byte.
            if (before + 2 > inboundMax || before + 3 + (dataItem ? 1 : 0) + command.data.size() > inboundMax) {
                fits = false;
                break;
            }
            message.push_back(command.code);
            if (dataItem) {
                message.push_back(static_cast<std::uint8_t>(command.data.size()));
            }
            message.insert(message.end(), command.data.begin(), command.data.end());
        }
        if (!fits) {
            // Never sent: the queue goes on without it.
            if (transfer->listener) {
                transfer->listener->TransferError("Transfer exceeds CMD_DATA_INBOUND_MAX");
            }
            continue;
        }
        message.push_back(CMD_POLL_OUTBOUND);
        // Set before sending, so that a carrier that hands the reply back from inside
        // SendInbound() finds the transfer it answers.
        currentTransfer = std::move(transfer);
        SendInbound(message);
        return;
    }
}

void RemoteOneWireMaster::PollOutbound()
{
    SendInbound(Bytes{CMD_POLL_OUTBOUND});
}

void RemoteOneWireMaster::ReceiveOutbound(const Bytes& message)
{
    const auto transfer = currentTransfer;
    if (!transfer) {
        return;
    }
    if (message.empty()) {
        // From 4 the count goes to 3, 2 and 1 with a new poll each time; the fourth empty message
        // in a row brings it to 0 and the transfer is given up.
        if (--pollRetries > 0) {
            PollOutbound();
            return;
        }
        pollRetries = kPollRetries;
        DropCurrentTransfer("No outbound message", false);
        return;
    }
    pollRetries = kPollRetries;
    if (!ParseOutbound(*transfer, message)) {
        Error(kProtocolError);
        DropCurrentTransfer(kProtocolError, true);
        return;
    }
    // currentTransfer is still set during the callback, so work queued from it waits and goes out
    // with the Process() at the end.
    if (transfer->listener) {
        transfer->listener->Finished(*transfer);
    }
    // A listener may have disabled the master and started it anew.
    if (currentTransfer == transfer) {
        currentTransfer.reset();
    }
    Process();
}

void RemoteOneWireMaster::ReplyTimedOut()
{
    static const char* const kTimeout = "Remote OneWire timeout";
    Error(kTimeout);
    // Tested after Error(), whose listeners may have disabled the master and so released the
    // transfer.
    if (currentTransfer) {
        DropCurrentTransfer(kTimeout, true);
    }
}

void RemoteOneWireMaster::DropCurrentTransfer(const std::string& message, bool reported)
{
    // Emptied before the listener is told, so a listener that queues new work can have it sent at
    // once.
    const auto transfer = std::move(currentTransfer);
    currentTransfer.reset();
    const auto listener = transfer ? transfer->listener : nullptr;
    if (listener) {
        // Error() has already reached the bus and discovery listeners.
        if (reported && listener == configListener) {
            configListener.reset();
        } else if (reported && listener == searchListener) {
            searchListener.reset();
            searchContinues = false;
        } else {
            listener->TransferError(message);
        }
    }
    Process();
}

// Walks the message once, with `at` on the first byte not yet used. For a reset, a search and a
// read of the ID, the bytes 80 00 81 00 00 08 and eight ID bytes give three responses and leave
// `at` at 14.
bool RemoteOneWireMaster::ParseOutbound(Transfer& transfer, const Bytes& message) const
{
    transfer.responses.clear();
    const std::size_t size = message.size();
    std::size_t at = 0;
    for (const auto& command : transfer.commands) {
        if (at >= size) {
            return false;
        }
        const std::uint8_t next = message[at];
        const bool dataItem = command.code < 0x80;
        Response response{command.code, 0, {}};
        if (next == command.code && !dataItem) {
            if (at + 1 >= size) {
                return false;
            }
            response.status = message[at + 1];
            at += 2;
        } else if (next == command.code) {
            if (at + 1 >= size) {
                return false;
            }
            const std::size_t length = message[at + 1];
            if (length > size - at - 2) {
                return false;
            }
            const auto first = message.begin() + static_cast<std::ptrdiff_t>(at + 2);
            response.data.assign(first, first + static_cast<std::ptrdiff_t>(length));
            at += 2 + length;
        } else if (dataItem && !command.data.empty()) {
            // A write is answered by a status, or by nothing at all.
            if (next == CMD_STATUS) {
                // Without CMD_STATUS the byte belongs to the next command's answer: `at` stays
                // where it is and the write is recorded with status 0, as passed.
                if (at + 1 >= size) {
                    return false;
                }
                response.status = message[at + 1];
                at += 2;
            }
        } else {
            return false;
        }
        transfer.responses.push_back(std::move(response));
        // A status above 1 ends the answers, and later commands get no response. Status 1 does not
        // stop the walk, as a search uses it for its normal end.
        if (transfer.responses.back().status > 1) {
            break;
        }
    }
    return true;
}

// ---- configuration ----------------------------------------------------------

void RemoteOneWireMaster::ConfigError(const std::string& message)
{
    Error("Failed to configure remote: " + message);
}

// The && chain stops at the first failed check, so at most one error is reported. Values taken
// before it are kept: a bad CMD_DATA_INBOUND_MAX leaves the new outbound limit in place.
void RemoteOneWireMaster::ReceiveConfigResponse(const Transfer& transfer)
{
    (void)(ReceiveResetResponse(transfer) && ReceiveDataOutboundMax(transfer) && ReceiveDataInboundMax(transfer) &&
           ReceiveDataProtocol(transfer) && ReceiveDataVendor(transfer));
}

bool RemoteOneWireMaster::ReceiveResetResponse(const Transfer& transfer)
{
    const auto* reset = ResponseOf(transfer, 0, CMD_RESET);
    if (const char* failure = StatusFailure(reset, "No CMD_RESET response", "CMD_RESET failed")) {
        ConfigError(failure);
        return false;
    }
    return true;
}

namespace {

// Checks a one-byte size answer; the failure text, empty when it passed.
std::string TakeMessageMax(const RemoteOneWireMaster::Response* response, const std::string& name,
                           const std::string& valueFailure, std::uint8_t& value)
{
    if (!response) {
        return "No " + name + " response";
    }
    if (response->status != 0) {
        return name + " failed";
    }
    if (response->data.size() != 1) {
        return "Invalid " + name + " response data";
    }
    // No limit below the default of 48 is accepted: an answer of 64 is stored, while 40 is refused
    // and `value` keeps what it had.
    if (response->data[0] < RemoteOneWireMaster::kDefaultMessageMax) {
        return valueFailure;
    }
    value = response->data[0];
    return {};
}

std::string TakeTextAnswer(const RemoteOneWireMaster::Response* response, const std::string& name,
                           std::string& value)
{
    if (!response) {
        return "No " + name + " response";
    }
    if (response->status != 0) {
        return name + " failed";
    }
    if (!TakeText(*response, value)) {
        return "Invalid " + name + " response data";
    }
    return {};
}

}  // namespace

bool RemoteOneWireMaster::ConfigPassed(const std::string& failure)
{
    if (failure.empty()) {
        return true;
    }
    ConfigError(failure);
    return false;
}

bool RemoteOneWireMaster::ReceiveDataOutboundMax(const Transfer& transfer)
{
    return ConfigPassed(TakeMessageMax(ResponseOf(transfer, 1, CMD_DATA_OUTBOUND_MAX), "CMD_DATA_OUTBOUND_MAX",
                                       "Invalid CMD_DATA_OUTBOUND_MAX response value", outboundMax));
}

bool RemoteOneWireMaster::ReceiveDataInboundMax(const Transfer& transfer)
{
    // The relay's own spelling of this text is kept.
    return ConfigPassed(TakeMessageMax(ResponseOf(transfer, 2, CMD_DATA_INBOUND_MAX), "CMD_DATA_INBOUND_MAX",
                                       "Invalod CMD_DATA_INBOUND_MAX response value", inboundMax));
}

bool RemoteOneWireMaster::ReceiveDataProtocol(const Transfer& transfer)
{
    return ConfigPassed(TakeTextAnswer(ResponseOf(transfer, 3, CMD_DATA_PROTOCOL), "CMD_DATA_PROTOCOL", protocol));
}

bool RemoteOneWireMaster::ReceiveDataVendor(const Transfer& transfer)
{
    return ConfigPassed(TakeTextAnswer(ResponseOf(transfer, 4, CMD_DATA_VENDOR), "CMD_DATA_VENDOR", vendor));
}

// ---- search ------------------------------------------------------------------

void RemoteOneWireMaster::ReceiveSearchResponse(const Transfer& transfer, bool restart)
{
    // Follows the order in which Search() packed the commands. After a restart the loads are at 0
    // to 2 and the passes begin at 3 and 6; otherwise the passes begin at 0 and 3.
    std::size_t index = 0;
    if (restart) {
        static const std::pair<std::uint8_t, const char*> kLoads[] = {
            {CMD_DATA_SEARCH_STATE, "Failed to initialize search state"},
            {CMD_DATA_SEARCH_COMMAND, "Failed to initialize search command"},
            {CMD_DATA_ID, "Failed to initialize search ID"}};
        for (const auto& [code, failure] : kLoads) {
            if (StatusFailure(ResponseOf(transfer, index++, code), failure, failure)) {
                SearchError(failure);
                return;
            }
        }
    }
    for (int pass = 1; pass <= 2; ++pass) {
        const auto* reset = ResponseOf(transfer, index++, CMD_ML_RESET);
        if (const char* failure = StatusFailure(reset, "No CMD_ML_RESET response", "CMD_ML_RESET failed")) {
            SearchError(failure);
            return;
        }
        const auto* search = ResponseOf(transfer, index++, CMD_ML_SEARCH);
        // Status 1 means that no further device was found. It is tested ahead of StatusFailure(),
        // which would report it as an error, and ahead of the ID, which is then not needed.
        if (search && search->status == 1) {
            searchDone = true;
            SearchFinished(false);
            return;
        }
        const auto* id = ResponseOf(transfer, index++, CMD_DATA_ID);
        const char* failure = StatusFailure(search, "No CMD_ML_SEARCH response", "CMD_ML_SEARCH failed");
        if (!failure) {
            failure = StatusFailure(id, "No CMD_DATA_ID response", "CMD_DATA_ID failed");
        }
        // The size comes first, since the copy below must fill searchRom exactly. The CRC over all
        // eight bytes, its own byte included, is 0 for an intact ID.
        if (!failure && id->data.size() != searchRom.id.size()) {
            failure = "Invalid CMD_DATA_ID response (size != 8)";
        } else if (!failure && Device::crc8(id->data.data(), static_cast<std::uint8_t>(id->data.size())) != 0) {
            failure = "CMD_DATA_ID CRC Check failed";
        }
        if (failure) {
            SearchError(failure);
            return;
        }
        // The second pass overwrites searchRom, so SearchFinished() must have used the first ID by
        // the time it returns. Its argument is true while this response still holds the second
        // pass.
        std::copy(id->data.begin(), id->data.end(), searchRom.id.begin());
        SearchFinished(pass == 1);
    }
}
