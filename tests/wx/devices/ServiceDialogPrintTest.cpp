// The service console's printers: each known response kind as text at the
// end of the response text, in its exact form, while the console is shown.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <wx/sstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "wx/devices/ServiceDialogFixture.h"
#include "wx/support/BuildPaths.h"

namespace {

using studio::test::ModalAnswers;
using studio::test::PressButton;
using Response = std::shared_ptr<tavorin::ServiceResponse>;

// Hands hand-filled service responses to the shown service console and compares the complete
// response text. A response goes through Printed(), which clears the text, delivers the response
// as coming from COM1, node 5, and returns what was written. Expected texts are a header, the
// common source line and a body, or nothing at all for kinds without a printer. The last test
// builds a second dialog from a changed layout to see what an echo does when the text control is
// absent.
const unsigned char kNoBytes[1] = {0};

// Builds a response from no data, so that a test sets just the fields it prints. The array has one
// element because standard C++ has no arrays of length zero.
template <typename Kind>
std::shared_ptr<Kind> Empty()
{
    return std::make_shared<Kind>(kNoBytes, 0, 0);
}

// Takes plain unsigned values and narrows them here, so the table can use simple literals without
// a cast at each call.
tavorin::ServiceResponseProcessStats Process(const wchar_t* name, unsigned state, unsigned flags, unsigned stack)
{
    tavorin::ServiceResponseProcessStats process;
    process.name = name;
    process.state = static_cast<std::uint8_t>(state);
    process.flags = static_cast<std::uint16_t>(flags);
    process.stack = static_cast<std::uint8_t>(stack);
    return process;
}

// Everything but the destinations is fixed, so two entries in one response differ only in how
// their destination list prints.
tavorin::ServiceForwarderEntry Forwarder(std::vector<std::pair<std::uint8_t, std::uint8_t>> destinations)
{
    tavorin::ServiceForwarderEntry entry;
    entry.interfaceID = 1;
    entry.protocolID = 2;
    entry.minLevel = -1;
    entry.maxLevel = 3;
    entry.destinations = std::move(destinations);
    return entry;
}

class ServicePrinting : public studio::test::ServiceConsole {
protected:
    void SetUp() override
    {
        ServiceConsole::SetUp();
        // When the base setup skips, it returns before it sets dialog, and the pointer is still
        // null.
        if (!IsSkipped()) {
            dialog->Show();
        }
    }
    // What one response adds to the text.
    wxString Printed(const Response& response)
    {
        // Clearing first makes the returned text belong to this one response, since the console
        // otherwise appends.
        PressButton(dialog, "device_info_clear");
        dialog->OnServiceResponse("COM1", 5, response);
        return Output();
    }
};

// Matches the port and node that Printed() passes; the two have to be changed together.
const wxString kSource = "Source: COM1, Node 5; Address: 5\n";

TEST_F(ServicePrinting, EveryKnownResponseInItsExactForm)
{
    // The empty connector list names the interface last entered.
    {
        ModalAnswers answers;
        // The answer has to be in place before Send, which opens the text prompt. The 300 entered
        // here comes back in the "no connectors" case below, so this block must run before the
        // table.
        answers.Expect(wxExpectModal<wxTextEntryDialog>("300"));
        ChooseCommand("List Connectors");
        Send();
    }
    struct Case {
        const char* what;
        // A function rather than a finished response, so each use builds a fresh object; the first
        // two cases are used again after the loop.
        std::function<Response()> make;
        // An empty header stands for a response that must print nothing, not even the source line.
        const char* header;
        wxString body;
    };
    const Case cases[] = {
        {"error 1",
         [] {
             auto error = Empty<tavorin::ServiceResponseError>();
             error->error = 1;
             return error;
         },
         "\n===== Error =====\n", "Message type not implemented on device.\n"},
        {"error 7",
         [] {
             auto error = Empty<tavorin::ServiceResponseError>();
             // A number without a text of its own falls back to the generic line that shows the
             // number.
             error->error = 7;
             return error;
         },
         "\n===== Error =====\n", "Unknown Error: 7\n"},
        {"net info",
         [] {
             auto info = Empty<tavorin::ServiceResponseNetInfo>();
             info->netPrefix = 0x1234;
             // The mask prints as 0x10, so these hexadecimal values are not padded to four digits.
             info->netMask = 0x10;
             return info;
         },
         "\n===== Get NetInfo =====\n", "Prefix: 0x1234\nMask: 0x10\n"},
        {"echo",
         [] {
             auto echo = Empty<tavorin::ServiceResponseEcho>();
             echo->version = 1;
             echo->mtuLength = 256;
             return echo;
         },
         "\n===== Echo =====\n", "Version: 1\nMTU length: 256\n"},
        {"serial",
         [] {
             auto serial = std::make_shared<tavorin::ServiceResponseGetSerialNr>();
             // The sixteen digits are split into two groups of eight, and the leading zero of the
             // upper half has to stay.
             serial->serialNr = 0x0123456789ABCDEFull;
             return serial;
         },
         "\n===== Get Serial Number =====\n", "Serial No: 0x 01234567 89ABCDEF\n"},
        {"processes",
         [] {
             auto stats = Empty<tavorin::ServiceResponseGetProcessStats>();
             // The percent signs must come out as they are, so a name may never be used as a
             // format string. 0x0105 has three bits set and prints three names, while 0x0010
             // matches no name and leaves the list empty. The bar has eight cells: 3 fills three,
             // and 9 fills all eight but is still printed as 9/8.
             stats->processes = {Process(L"main %s %n", 2, 0x0105, 3), Process(L"idle", 7, 0x0010, 9),
                                 Process(L"dead", 0, 0x0002, 0)};
             return stats;
         },
         "\n===== Process Stats =====\n",
         wxString(L"main %s %n\n\tstate: Active (2)\n\tflags: NOKILL, PRIVILEGED, START (0x0105)\n"
                  L"\tstack: \u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591 (3/8)\n"
                  L"idle\n\tstate: Unknown (7)\n\tflags:  (0x0010)\n"
                  L"\tstack: \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588 (9/8)\n"
                  L"dead\n\tstate: Dead (0)\n\tflags: NOWAIT (0x0002)\n"
                  L"\tstack: \u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591 (0/8)\n")},
        {"interfaces",
         [] {
             auto interfaces = Empty<tavorin::ServiceResponseListInterfaces>();
             interfaces->interfaces = {1, 4};
             return interfaces;
         },
         "\n===== List Interfaces =====\n", "Interface ID: 1\nInterface ID: 4\n"},
        {"arp",
         [] {
             auto arps = Empty<tavorin::ServiceResponseListARPs>();
             tavorin::ServiceARPentry entry;
             entry.interfaceID = 1;
             entry.flags = 2;
             entry.address = 300;
             // Must print as -1, so the age is treated as signed.
             entry.age = -1;
             entry.linkType = 4;
             entry.linkAddress = 5;
             arps->entries = {entry};
             return arps;
         },
         "\n===== List ARPs =====\n",
         "Interface ID: 1\n\tFlags: 2\n\tAddress: 300\n\tAge: -1\n\tLink Type: 4\n\tLink Address: 5\n"},
        {"forwarders",
         [] {
             auto forwarders = Empty<tavorin::ServiceResponseListForwarders>();
             // An empty destination list prints as "All"; a filled one prints one pair per line.
             forwarders->entries = {Forwarder({}), Forwarder({{1, 2}, {3, 4}})};
             return forwarders;
         },
         "\n===== List Forwarders =====\n",
         "Interface ID: 1\n\tProtocol ID: 2\n\tMin Level: -1\n\tMax Level: 3\n"
         "\tDestinations [Interface ID, Encap. Protocol ID]:\n\t\tAll\n"
         "Interface ID: 1\n\tProtocol ID: 2\n\tMin Level: -1\n\tMax Level: 3\n"
         "\tDestinations [Interface ID, Encap. Protocol ID]:\n\t\t[1, 2]\n\t\t[3, 4]\n\n"},
        {"no connectors", [] { return Empty<tavorin::ServiceResponseListConnectors>(); },
         "\n===== List Connectors =====\n", "No connectors returned for interfaceID 300.\n"},
        {"connector",
         [] {
             auto connectors = Empty<tavorin::ServiceResponseListConnectors>();
             tavorin::ServiceConnectorEntry entry;
             entry.protocolID = 7;
             // A negative lower bound checks that levels keep their sign in the text.
             entry.minLevel = -2;
             entry.maxLevel = 5;
             connectors->entries = {entry};
             return connectors;
         },
         "\n===== List Connectors =====\n", "Protocol ID: 7\n\tMin Level: -2\n\tMax Level: 5\n"},
        // No printer for these.
        {"assign address", [] { return std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_DEVICE, 0); }, "",
         ""},
        {"radio", [] { return std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_RADIO, 3); }, "", ""},
        {"mac", [] { return std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_MAC, 7); }, "", ""},
    };
    for (const Case& c : cases) {
        const wxString header(c.header);
        // Without a header the whole output has to be empty; otherwise the source line always
        // stands between header and body.
        EXPECT_EQ(Printed(c.make()), header.empty() ? wxString() : header + kSource + c.body) << c.what;
    }
    // Output is only ever appended; Clear empties it.
    dialog->OnServiceResponse("COM1", 5, cases[0].make());
    // Delivered directly, because Printed() would clear the first block before the second arrives.
    dialog->OnServiceResponse("COM1", 5, cases[1].make());
    EXPECT_EQ(Output(), wxString("\n===== Error =====\n") + kSource + "Message type not implemented on device.\n" +
                            "\n===== Error =====\n" + kSource + "Unknown Error: 7\n");
    PressButton(dialog, "device_info_clear");
    EXPECT_EQ(Output(), "");
}

TEST_F(ServicePrinting, VersionsListTheirExtendedEntriesOnlyWhenThereAreSome)
{
    auto version = std::make_shared<tavorin::ServiceResponseGetVersion>(tavorin::ServiceHardwareTypeID(0x41),
                                                                        tavorin::ServiceRevisionTypeID(2));
    version->hardwareOptionCode = 2;
    // The leading zero shows that the number is padded to six digits, as the hardware value 0x41
    // is to four.
    version->hardwarePCANumber = 0x012345;
    version->firmwareID = 3;
    version->version = {4, 5, 6};
    // The names are taken from the response's own string methods, so this test fixes the layout of
    // the text and not the wording of those names.
    const wxString lines = wxString("\n===== Get Version Response =====\n") + kSource + "Device Hardware: " +
                           wxString(version->GetHardwareString()) + " " + wxString(version->GetRevisionString()) +
                           " (0x0041)\nHardware Option Code: 2\nHardware PCA Number: 0x012345\nFirmware ID: 3\n" +
                           "Firmware Version: " + wxString(version->GetVersionString()) + "\n";
    // With no extended entries the text ends at the firmware version, without a "Version Info"
    // heading.
    EXPECT_EQ(Printed(version), lines);

    tavorin::ServiceResponseGetVersionExtended app;
    app.type = 0;
    app.name = L"app";
    app.version = {1, 2, 3};
    // Each entry sets one optional part: this one has version information and prints "+rc1", the
    // other has options and prints " options: fast". A part left unset adds nothing to its line.
    app.versionInfo = L"rc1";
    tavorin::ServiceResponseGetVersionExtended module;
    module.type = 1;
    // Another percent sign in device text that has to be printed unchanged.
    module.name = L"radio%d";
    module.version = {0, 9, 1};
    module.options = L"fast";
    // The same response is printed again, so the entries are the only difference between the two
    // texts.
    version->extended = {app, module};
    const wxString withEntries = wxString("\n===== Get Version Response =====\n") + kSource + "Device Hardware: " +
                                 wxString(version->GetHardwareString()) + " " +
                                 wxString(version->GetRevisionString()) +
                                 " (0x0041)\nHardware Option Code: 2\nHardware PCA Number: 0x012345\n"
                                 "Firmware ID: 3\nFirmware Version: " +
                                 wxString(version->GetVersionString()) + "\n\nVersion Info:\n\t" +
                                 wxString(app.GetEntryTypeString()) + ": app v1.2.3+rc1\n\t" +
                                 wxString(module.GetEntryTypeString()) + ": radio%d v0.9.1 options: fast\n";
    EXPECT_EQ(Printed(version), withEntries);
}

TEST_F(ServicePrinting, AnEchoRefreshesItsNodeAndWithoutTheTextOnlySaysSo)
{
    Know("COM1", 7);
    Know("COM2", 7);
    auto echo = Empty<tavorin::ServiceResponseEcho>();
    // From another connection: only the printer refreshes the entry.
    dialog->OnServiceResponse("COM2", 7, echo);
    // Nodes 3 and 5 come from the fixture; node 7 is the third.
    EXPECT_EQ(Nodes()->GetCount(), 3u);

    // A layout whose response text is missing.
    wxString layout;
    {
        std::ifstream in(studio::test::SourcePath("/resources/TavorinStudioExpert.xrc"));
        // The extra parentheses keep this from being read as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        layout = wxString::FromUTF8(text);
    }
    // The quotes belong to the pattern, so only the complete name matches. A count of 1 proves
    // that the layout had the control and that it was renamed in one place.
    ASSERT_EQ(layout.Replace("\"device_info_response_text\"", "\"device_info_response_gone\""), 1u);
    auto document = std::make_unique<wxXmlDocument>();
    wxStringInputStream stream(layout);
    ASSERT_TRUE(document->Load(stream));
    // A separate resource object leaves the application's own layout untouched; it needs its own
    // handlers before it can build any control.
    auto* resources = new wxXmlResource(wxXRC_USE_LOCALE);
    resources->InitAllHandlers();
    // The resource takes ownership of the document, hence the release.
    ASSERT_TRUE(resources->LoadDocument(document.release(), "ServiceWithoutText"));
    // Set returns the resource used until now, which is held here until it is put back.
    std::unique_ptr<wxXmlResource> saved(wxXmlResource::Set(resources));
    auto* bare = new ServiceDialog(frame);
    // Puts the former resource back and deletes the changed one that Set returns. This has to wait
    // until the dialog above is built, because its construction reads the changed layout.
    delete wxXmlResource::Set(saved.release());
    bare->Show();
    bare->OnSerialUpdate("COM1", true, true, true);
    const auto* bareNodes = dynamic_cast<wxChoice*>(bare->FindWindow("device_info_node"));
    ASSERT_NE(bareNodes, nullptr);
    EXPECT_EQ(bareNodes->GetCount(), 3u);
    Pump();
    // Taken after the pump, so lines from setting up the dialog do not count as new.
    const std::size_t mark = frame->GetLogLines().size();
    // The reverse of the order in Know(): the node is added first and its identity is stored
    // afterwards.
    frame->AddKnownNode("COM1", 8);
    library->deviceInfos.insert_or_assign({L"COM1", 8u}, studio::test::Identity(8, studio::test::kServiceNodeHardware, 8));
    bare->OnServiceResponse("COM2", 8, echo);
    Pump();
    // The echo comes from a connection that is not selected, so only the printer could have listed
    // node 8, and it gives up when its text control is missing.
    EXPECT_EQ(bareNodes->FindString("8"), wxNOT_FOUND);
    const auto lines = frame->GetLogLines();
    // Exactly one new line is allowed, and the assertion also guards the call to back().
    ASSERT_EQ(lines.size(), mark + 1);
    EXPECT_EQ(lines.back(),
              std::make_pair(LOGLEVEL_DEBUG, wxString("ServiceDialog: OnServiceResponseEcho resource unavailable")));
    // This dialog was made by the test and not by the frame, so the test has to end it.
    bare->Destroy();
}

}  // namespace
