/*
 * Lays out the input stage and front-end entries, for configuration and for capability, as tables
 * of bit positions. Each table is reached through FormOf and used by the shared entry base for
 * both directions, so one row settles how a field is read as well as written. Bits that no row
 * names are ignored on reading and written as zero. The three front-end capabilities take their
 * tables from one helper, since they differ only in class and name.
 */
#include "data/config/VyraDAQInputStage.h"

#include "data/config/VyraDAQEntryForm.h"

namespace tavorin {

template <>
const daq::Form<VyraDAQChannelConfigInputStage>& daq::FormOf()
{
    using E = VyraDAQChannelConfigInputStage;
    // The coupling flag is bit 4 of byte 1, not bit 0; set, with front end 2, it gives 10 02 after
    // the ID.
    static const Form<E> form{"VyraDAQChannelConfigInputStage", 3, {
        Flag("selectACDC", &E::selectACDC, {1, 1, 4, 1}),
        Unsigned("activeFrontEndSelect", &E::activeFrontEndSelect, {2}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigInputStage, InputStage)

template <>
const daq::Form<VyraDAQChannelConfigSEHVFrontEnd>& daq::FormOf()
{
    using E = VyraDAQChannelConfigSEHVFrontEnd;
    // Both flags share byte 1, in bits 0 and 1, so either can be set without the other.
    static const Form<E> form{"VyraDAQChannelConfigSEHVFrontEnd", 2, {
        Flag("enable200InputImp", &E::enable200InputImp, {1, 1, 0, 1}),
        Flag("force1MInputImpOnAINP", &E::force1MInputImpOnAINP, {1, 1, 1, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigSEHVFrontEnd, SEHVFrontEnd)

template <>
const daq::Form<VyraDAQChannelConfigDLVFrontEnd>& daq::FormOf()
{
    using E = VyraDAQChannelConfigDLVFrontEnd;
    // Single-ended mode is bit 2 here but bit 4 in the DCA entry, so the rows cannot be copied
    // from one to the other.
    static const Form<E> form{"VyraDAQChannelConfigDLVFrontEnd", 2, {
        Flag("enable10mInputImp", &E::enable10mInputImp, {1, 1, 0, 1}),
        Flag("disableDrivenGuard", &E::disableDrivenGuard, {1, 1, 1, 1}),
        Flag("useSingleEndedMode", &E::useSingleEndedMode, {1, 1, 2, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigDLVFrontEnd, DLVFrontEnd)

template <>
const daq::Form<VyraDAQChannelConfigDCAFrontEnd>& daq::FormOf()
{
    using E = VyraDAQChannelConfigDCAFrontEnd;
    // Three fields packed into byte 1: corner frequency in bits 0 and 1, range in bits 2 and 3,
    // single-ended mode in bit 4. Single-ended with range 2 and corner 3 is 10 + 08 + 03 = 1B hex.
    static const Form<E> form{"VyraDAQChannelConfigDCAFrontEnd", 2, {
        Flag("useSingleEndedMode", &E::useSingleEndedMode, {1, 1, 4, 1}),
        Unsigned("rangeSelect", &E::rangeSelect, {1, 1, 2, 2}),
        Unsigned("cornerFreqBinSelect", &E::cornerFreqBinSelect, {1, 1, 0, 2}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigDCAFrontEnd, DCAFrontEnd)

template <>
const daq::Form<VyraDAQChannelCapabilityInputStage>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityInputStage;
    // The flags sit at the top of the byte: DC alone is 40 hex, AC alone 80, both C0.
    static const Form<E> form{"VyraDAQChannelCapabilityInputStage", 2, {
        Flag("dcCouplingSupported", &E::dcCouplingSupported, {1, 1, 6, 1}),
        Flag("acCouplingSupported", &E::acCouplingSupported, {1, 1, 7, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityInputStage, InputStage)

namespace {

// The front ends' capabilities share one layout.
template <class E>
daq::Form<E> frontEndForm(const char* className)
{
    // Both rows name the same three bytes as one 24-bit number and take different bits of it. ID 2
    // with 12345 hex gives 212345, stored as 21 23 45. Each value is masked before it is shifted,
    // so one that is too large loses its upper bits and cannot spill into its neighbour.
    return {className, 4, {
        daq::Unsigned("hardwareID", &E::hardwareID, {1, 3, 20, 4}),
        daq::Unsigned("hardwareSpecific", &E::hardwareSpecific, {1, 3, 0, 20}),
    }};
}

}  // namespace

template <>
const daq::Form<VyraDAQChannelCapabilitySEHVFrontEnd>& daq::FormOf()
{
    // The name passed in heads the entry's text form, so it has to match the class given as the
    // template argument.
    static const auto form = frontEndForm<VyraDAQChannelCapabilitySEHVFrontEnd>("VyraDAQChannelCapabilitySEHVFrontEnd");
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilitySEHVFrontEnd, SEHVFrontEnd)

template <>
const daq::Form<VyraDAQChannelCapabilityDLVFrontEnd>& daq::FormOf()
{
    static const auto form = frontEndForm<VyraDAQChannelCapabilityDLVFrontEnd>("VyraDAQChannelCapabilityDLVFrontEnd");
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityDLVFrontEnd, DLVFrontEnd)

template <>
const daq::Form<VyraDAQChannelCapabilityDCAFrontEnd>& daq::FormOf()
{
    static const auto form = frontEndForm<VyraDAQChannelCapabilityDCAFrontEnd>("VyraDAQChannelCapabilityDCAFrontEnd");
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityDCAFrontEnd, DCAFrontEnd)

}  // namespace tavorin
