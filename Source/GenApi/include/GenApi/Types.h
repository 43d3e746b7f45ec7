/*
 * Brings gcstring into GenApi and defines the enumerations that the node interfaces take and
 * return, along with their list and callback handle types.
 */
#pragma once
// Enumerations and list types of the node-map interfaces.
#include <cstdint>
#include <vector>
#include "GenApi/GenICam.h"

namespace GenApi {

using GenICam::gcstring;
using GenICam::gcstring_vector;

// The INode.h helpers test these by equality, not by order: RO and RW count as readable, WO and RW
// as writable.
enum EAccessMode { NI, NA, WO, RO, RW, _UndefinedAccesMode, _CycleDetectAccesMode };
// _UndefinedVisibility is 99, set apart from the ranked levels 0 to 3.
enum EVisibility { Beginner = 0, Expert = 1, Guru = 2, Invisible = 3, _UndefinedVisibility = 99 };
enum ECachingMode { NoCache, WriteThrough, WriteAround, _UndefinedCachingMode };
enum ERepresentation {
    Linear, Logarithmic, Boolean, PureNumber, HexNumber, IPV4Address, MACAddress, _UndefinedRepresentation
};
enum EEndianess { BigEndian, LittleEndian, _UndefinedEndian };
enum ESign { Signed, Unsigned, _UndefinedSign };
enum EDisplayNotation { fnAutomatic, fnFixed, fnScientific, _UndefinedEDisplayNotation };
enum ENameSpace { Custom, Standard, _UndefinedNameSpace };
enum EStandardNameSpace { None, IIDC, GEV, CL, USB, _UndefinedStandardNameSpace };
enum ESlope { Increasing, Decreasing, Varying, Automatic, _UndefinedESlope };
enum EYesNo { No = 0, Yes = 1, _UndefinedYesNo = 2 };
enum EIncMode { noIncrement, fixedIncrement, listIncrement };
enum EInterfaceType {
    intfIValue, intfIBase, intfIInteger, intfIBoolean, intfICommand, intfIFloat, intfIString,
    intfIRegister, intfICategory, intfIEnumeration, intfIEnumEntry, intfIPort
};
// When a node callback runs: after the change while the node map is still locked, or on the
// same thread once it has released the lock.
enum ECallbackType { cbPostInsideLock = 1, cbPostOutsideLock = 2 };
enum ELinkType { ctParentNodes, ctReadingChildren, ctWritingChildren, ctInvalidatingChildren,
                 ctDependingNodes, ctTerminalNodes };

class INode;
class IValue;
class IEnumEntry;

typedef std::vector<INode*> NodeList_t;
// FeatureList_t holds value interfaces, as ICategory::GetFeatures fills it.
typedef std::vector<IValue*> FeatureList_t;
typedef std::vector<IEnumEntry*> EnumEntryList_t;
typedef gcstring_vector StringList_t;
typedef std::vector<int64_t> int64_autovector_t;
typedef std::vector<double> double_autovector_t;
// Handle returned by INode::RegisterCallback and given back to deregister the callback.
typedef intptr_t CallbackHandleType;

} // namespace GenApi
