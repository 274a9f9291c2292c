// What the tests of the expert dialog's analog page share: a node's records
// received as the library's own, and the page's controls found by the name
// after a prefix of the test's.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/choice.h>
#include <wx/combobox.h>

#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {

class SensorConfigExpertAnalogPage : public SensorConfigExpert {
protected:
    explicit SensorConfigExpertAnalogPage(std::string prefix) : controlPrefix(std::move(prefix)) {}

    // The node's configuration on COM1 becomes `records`; the analog page is loaded.
    void UseNode(unsigned node, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        if (dialog == nullptr) {
            ASSERT_NE(MakeDialog(), nullptr);
            dialog->SelectPanel("Analog Inputs (All)", wxEmptyString, true);
        }
        Know(node);
        dialog->RemoveNodeID(node);
        const auto config = Config(records);
        // A new row takes the library's configuration as the received one.
        library->configurations.insert_or_assign({L"COM1", node}, *config);
        dialog->OnConfigUpdate("COM1", node, config);
        Idle();
    }
    const tavorin::TavorinConfig& Working(unsigned node) const
    {
        return dialog->GetWorkingConfigs().at("COM1").at(node);
    }
    template <class Kind>
    Kind* Find(const std::string& suffix) const
    {
        auto* control = dynamic_cast<Kind*>(Control((controlPrefix + suffix).c_str()));
        EXPECT_NE(control, nullptr) << suffix;
        return control;
    }
    std::string Text(const std::string& suffix) const { return Find<wxComboBox>(suffix)->GetValue().ToStdString(); }
    std::vector<std::string> Items(const std::string& suffix) const
    {
        std::vector<std::string> items;
        auto* choice = Find<wxChoice>(suffix);
        for (unsigned index = 0; index < choice->GetCount(); ++index) {
            items.push_back(choice->GetString(index).ToStdString());
        }
        return items;
    }

private:
    std::string controlPrefix;
};

}  // namespace studio::test
