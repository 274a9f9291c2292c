// The firmware dialog's device rows follow a device's identity when it
// arrives after the row was made: a gateway under a sub-address, which the
// main window does not announce again, is renamed by its own identity answer.
#include <gtest/gtest.h>

#include <memory>

#include "data/ServiceResponseGetSerialNr.h"
#include "wx/transfers/FirmwareDialogFixture.h"

namespace studio::test {
namespace {

constexpr unsigned kIdentityGateway = 0x8001;
const wxString kIdentityPort = "/dev/ttyUSB0";

class FirmwareTreeIdentity : public FirmwareDialogTest {
protected:
    // The gateway's first data, before anyone knows who it is.
    void FirstData()
    {
        settings.portStates.emplace(kIdentityPort, PORT_OPEN);
        Shown();
        frame->UpdateNodeID(kIdentityPort, kIdentityGateway, false, false);
        Pump();
    }
    // The library learns the gateway; the main window hears its serial number answer.
    void IdentityArrives(unsigned addressingID)
    {
        library->deviceInfos.insert_or_assign(
            {kIdentityPort.ToStdWstring(), addressingID},
            Identity(addressingID, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
        auto answer = std::make_shared<tavorin::ServiceResponseGetSerialNr>();
        answer->serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(4), 1);
        frame->ReceivedServiceResponse(kIdentityPort, addressingID, answer);
        Pump();
    }
};

TEST_F(FirmwareTreeIdentity, TheGatewaysRowTakesItsIdentityWithoutRefresh)
{
    FirstData();
    ASSERT_EQ(Devices(kIdentityPort), (std::vector<wxString>{"0 (32769)"}));
    IdentityArrives(kIdentityGateway);
    EXPECT_EQ(Devices(kIdentityPort), (std::vector<wxString>{"1 (Gateway)"}));
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find(kIdentityPort, kIdentityGateway)), 3);
    const FirmwareDeviceInfo& record = dialog->GetDevice(kIdentityGateway);
    EXPECT_TRUE(record.isGateway);
    EXPECT_EQ(record.nodeID, 1U);
    EXPECT_EQ(record.title, "Gateway 1");
}

TEST_F(FirmwareTreeIdentity, AnAnswerOfARemovedOrUnlistedDeviceChangesNoRow)
{
    FirstData();
    // Gone from the main window: its row stays as it was left.
    frame->UpdateNodeID(kIdentityPort, kIdentityGateway, true, false);
    Pump();
    const int removedImage = dialog->GetTree()->GetItemImage(Find(kIdentityPort, kIdentityGateway));
    IdentityArrives(kIdentityGateway);
    EXPECT_EQ(Devices(kIdentityPort), (std::vector<wxString>{"0 (32769)"}));
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find(kIdentityPort, kIdentityGateway)), removedImage);
    EXPECT_FALSE(dialog->GetDevice(kIdentityGateway).ports.front().connected);

    // An answer alone makes no record.
    IdentityArrives(0x8005);
    EXPECT_EQ(dialog->GetDevices().size(), 1U);
}

}  // namespace
}  // namespace studio::test
