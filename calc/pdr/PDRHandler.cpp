#include "calc/pdr/PDRHandler.h"

namespace tavorin {

pdr::PDRSettings PDRHandler::defaultPdrSettings;
std::map<std::pair<std::wstring, unsigned int>, pdr::PDRSettings> PDRHandler::pdrSettings;
bool PDRHandler::m_enabled = false;
std::mutex PDRHandler::pdrSettingsMutex;

std::string PDRHandler::CreatePDRLegend()
{
    return std::string("timestamp,node-id") + ",locationX,locationY,locationZ" + ",quat1,quat2,quat3,quat4" +
           ",displacementX,displacementY,displacementZ" + ",errorX,errorY,errorZ" + ",duration,avgPressure";
}

}  // namespace tavorin
