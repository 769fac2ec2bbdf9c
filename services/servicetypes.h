#pragma once

#include <QMetaType>

namespace norvik::regist {

// Which kind of access controller the AC fields address; fixed per product.
enum class ServerType : int {
    Cloud = 1,
    Gateway = 2,
};

// Whether an AC request registers or cancels a registration.
enum class ServiceInterface : int {
    Register = 0,
    Unregister = 1,
};

// Outcome of one AC request.
enum class ServiceResult : int {
    Success = 0, // a JSON object whose "success" is the boolean true
    Failed = 1, // a JSON object whose "success" is missing, false or not a boolean
    NoAnswer = 2, // network error, a body that is not a JSON object, or no reply in time
    Unknown = 3, // never produced by the service; treated like NoAnswer by its users
};

// Registers the three enums and AcRegistration as meta-types under their plain names
// ("ServerType", ...).
// Safe to call any number of times.
void registerServiceMetaTypes();

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::ServerType)
Q_DECLARE_METATYPE(norvik::regist::ServiceInterface)
Q_DECLARE_METATYPE(norvik::regist::ServiceResult)
