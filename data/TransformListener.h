// Feeds what a source receives and sends into its transformer's node tables
// and on to the transformer's node validator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dll/StreamListener.h"

namespace tavorin {

class TransformSample;

// Takes no lock of its own; its reference does not keep the transformer
// alive (the transformer's owner keeps both).
class TransformListener : public StreamListener {
public:
    explicit TransformListener(TransformSample& transformer);

    void Received(const std::wstring& source, unsigned addrID,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    // The records being sent are validated again.
    void SendConfig(const std::wstring& source, unsigned addrID,
                    const std::shared_ptr<TavorinConfig>& configuration) const override;
    void SendCommand(const std::wstring& source, unsigned addrID,
                     const std::shared_ptr<TavorinCommands>& commands) const override;
    void ReceivedServiceResponse(const std::wstring& source, unsigned addrID,
                                 const std::shared_ptr<ServiceResponse>& response) const override;

    void ReceivedConfig(unsigned addrID, const std::shared_ptr<TavorinConfig>& configuration) const;
    void ReceivedCommand(unsigned addrID, const std::shared_ptr<TavorinCommands>& commands) const;
    // Hooks that accept everything.
    void VerifyConfig(const std::shared_ptr<TavorinConfig>& configuration) const;
    void VerifyCommand(const std::shared_ptr<TavorinCommands>& commands) const;

private:
    TransformSample& transformer;
};

}  // namespace tavorin
