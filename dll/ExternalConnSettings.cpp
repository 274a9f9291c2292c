/*
 * Converts the settings of an external connection to text and back through a table with the single
 * key "name".
 */
#include "dll/ExternalConnSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

const settings::Form<ExternalConnSettings>& externalConnForm()
{
    // The writer has no key, being an object of the running program: the text carries the name
    // alone, and a record read from it must get its writer separately.
    static const settings::Form<ExternalConnSettings> form{"ExternalConnSettings", {
        text::Text("name", &ExternalConnSettings::name, L"", "name of connection"),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

ExternalConnSettings::ExternalConnSettings(const std::wstring& name, const std::shared_ptr<ExternalConnWriter>& writer)
    : name(name), writer(writer)
{
}

ExternalConnSettings::ExternalConnSettings(const std::wstring& text) { externalConnForm().Read(text, *this, TAVORIN_HERE); }

std::wstring ExternalConnSettings::ToString() const { return externalConnForm().Write(*this); }

boost::program_options::options_description ExternalConnSettings::GetOptionDescription() { return externalConnForm().Describe(); }

}  // namespace tavorin
