// A stand-in for the vendor's PKCS#11 module: it forwards the standard calls
// to SoftHSM2 and adds what the vendor's module has beyond the standard: the
// extension table (containers) and the two vendor attributes, which SoftHSM2
// would refuse. A container's objects are known by their CKA_ID.
//
// Switches (keyhold_test_module_set): "fail_initialize", "refuse_destroy",
// "hide_slots", "extra_slots" (fake slots appended to the slot list),
// "event_slot" (C_WaitForSlotEvent answers it at once when set),
// "generate_exponent" (the public exponent of generated RSA keys when set),
// "generate_bits" (the modulus size the token really generates, whatever was
// asked), "max_tries" (PIN tries before a PIN locks, default 6),
// "cmap_entry" (the table offers build_cmap_files), "fail_format",
// "reload_result", "uninitialised" (tokens report themselves not initialised),
// "refuse_private_key" (creating a private key fails as a full token would),
// "no_pin_state" (get_pin_state fails, as on a module without PIN records),
// "pin_flags" (the token information carries the stand-in's PIN policy in
// the standard flags: count low after a refused PIN, final try, locked).
// Recorded: "label_set" (1 once a label was set), "format_calls",
// "token_info_calls", "unlock_calls", "cmap_slot", "cmap_flag",
// "write_file_0..3", "read_file_0..4", "write_sectors_0..2",
// "read_sectors_0..2" (the arguments after the session, in the order the
// vendor received them), "user_failures", "so_failures".
// The stand-in's PIN policy: each refused PIN counts against its kind, a
// correct one resets the count, and a kind at "max_tries" is locked;
// unlock_user_pin takes the SO PIN as value 1 (a text) and its length as
// value 2.
// "generated_unextractable" (1 when the last key pair generation asked for
// CKA_EXTRACTABLE false). Counters (keyhold_test_module_get): "initialize_calls", "finalize_calls",
// "generate_calls", "create_calls", "destroy_calls", "find_init_calls",
// "callback_a", "callback_b", "callback_c".
#include "keyhold/Pkcs11.h"
#include "tests/keyhold/TestModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the names unmangled, and default visibility exports them even when the build
// hides symbols, so they can be looked up by name.
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using bytes = std::vector<unsigned char>;
using keyhold::kAttrContainerName;
using keyhold::kAttrKeySpec;

// What the two vendor attributes of an object resolve to. The name is held without the terminating
// zero it carries in a template.
struct container_ref {
    std::string name;
    uint32_t key_spec = 0;
};

// Outside the state object: the unload destructor must not depend on the
// order in which static objects are destroyed.
void* g_backend_handle = nullptr;

struct module_state {
    CK_FUNCTION_LIST_PTR backend = nullptr;
    CK_FUNCTION_LIST functions{};
    vendor_extension_table extension{};
    // Switches, counters and recorded arguments share this one map, so their names must not
    // collide.
    std::map<std::string, long> values;
    std::vector<std::string> containers;
    // Keyed by CKA_ID, not by object handle: a key pair and a certificate with the same id share
    // one entry.
    std::map<bytes, container_ref> bindings;
    // The handles each session has still to receive. The presence of an entry, even an empty one,
    // means that a search is active.
    std::map<CK_SESSION_HANDLE, std::vector<CK_OBJECT_HANDLE>> finds;
};

// Built on first use, so switches can be set before either function table has been fetched.
module_state& state()
{
    static module_state s;
    return s;
}

long value(const char* key)
{
    // Looking up with find adds no entry, and a switch that was never set reads the same as one
    // set to 0.
    auto& values = state().values;
    auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
}

void count(const char* key)
{
    ++state().values[key];
}

bool is_vendor(CK_ATTRIBUTE_TYPE type)
{
    return type == kAttrContainerName || type == kAttrKeySpec;
}

long max_tries()
{
    // Zero and negative settings fall back to the default, so clearing the values also restores
    // it.
    const long configured = value("max_tries");
    return configured > 0 ? configured : 6;
}

// Kept apart from the values because those hold only numbers. It counts only while "label_set" is
// nonzero, so an empty label can be set as well.
std::string& label_override()
{
    static std::string label;
    return label;
}

// Keeps the order of first use, which is also the order of enumeration, and ignores a name already
// present.
void add_container(const std::string& name)
{
    auto& containers = state().containers;
    if (std::find(containers.begin(), containers.end(), name) == containers.end())
        containers.push_back(name);
}

// The template without the vendor attributes, and the container they name.
struct split_template {
    // Shallow copies: each pValue still points into the caller's template, so the list must not
    // outlive the call it was made for.
    std::vector<CK_ATTRIBUTE> standard;
    bool has_container = false;
    bool has_key_spec = false;
    container_ref container;
    bytes id;
    bool has_id = false;
    // Keeps this value when the template names no class, so none of the class checks match.
    CK_OBJECT_CLASS object_class = CK_UNAVAILABLE_INFORMATION;
};

// On failure out may be partly filled and must not be used. A name "abc" has to arrive with length
// 4, including its zero, and is stored as three characters.
bool split(const CK_ATTRIBUTE* attributes, CK_ULONG count, split_template& out)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_ATTRIBUTE& a = attributes[i];
        const auto* data = static_cast<const unsigned char*>(a.pValue);
        if (a.type == kAttrContainerName) {
            if (a.ulValueLen == 0 || data == nullptr || data[a.ulValueLen - 1] != 0)
                return false; // the name carries its terminating zero
            out.has_container = true;
            out.container.name.assign(reinterpret_cast<const char*>(data), a.ulValueLen - 1);
        } else if (a.type == kAttrKeySpec) {
            if (a.ulValueLen != sizeof(uint32_t) || data == nullptr)
                return false; // the vendor's own 4-byte value
            out.has_key_spec = true;
            std::memcpy(&out.container.key_spec, data, sizeof(uint32_t));
        } else {
            // The id and the class are only noted here; both also stay in the standard list, since
            // SoftHSM2 needs them too.
            if (a.type == CKA_ID && data != nullptr) {
                out.has_id = true;
                out.id.assign(data, data + a.ulValueLen);
            }
            if (a.type == CKA_CLASS && a.ulValueLen == sizeof(CK_OBJECT_CLASS) && data != nullptr)
                std::memcpy(&out.object_class, data, sizeof(CK_OBJECT_CLASS));
            out.standard.push_back(a);
        }
    }
    return true;
}

bool read_id(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, bytes& id)
{
    // The first call, with a null buffer, asks for the length; the second fills id, which by then
    // has exactly that size.
    CK_ATTRIBUTE a{CKA_ID, nullptr, 0};
    if (state().backend->C_GetAttributeValue(session, object, &a, 1) != CKR_OK
        || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return false;
    id.assign(a.ulValueLen, 0);
    a.pValue = id.data();
    return state().backend->C_GetAttributeValue(session, object, &a, 1) == CKR_OK;
}

// Null means either that the object has no readable CKA_ID or that its id is not bound. The
// pointer leads into the bindings map and is valid only until that entry is erased.
const container_ref* container_of(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
{
    bytes id;
    if (!read_id(session, object, id))
        return nullptr;
    auto it = state().bindings.find(id);
    return it == state().bindings.end() ? nullptr : &it->second;
}

// Runs after the backend has created the object. A template without vendor attributes needs no
// binding; otherwise name, key spec and id must all be present. An id that was bound before now
// leads to the new container.
CK_RV bind_created(const split_template& t)
{
    if (!t.has_container && !t.has_key_spec)
        return CKR_OK;
    if (!t.has_container || !t.has_key_spec || !t.has_id)
        return CKR_TEMPLATE_INCOMPLETE;
    state().bindings[t.id] = t.container;
    add_container(t.container.name);
    return CKR_OK;
}

// ---- standard calls that need more than forwarding ----------------------

CK_RV test_initialize(CK_VOID_PTR args)
{
    // Counted before the switch is looked at, so refused attempts are included.
    count("initialize_calls");
    if (value("fail_initialize") != 0)
        return CKR_DEVICE_ERROR;
    return state().backend->C_Initialize(args);
}

CK_RV test_finalize(CK_VOID_PTR reserved)
{
    count("finalize_calls");
    // Sessions end with the module. A leftover entry would make the first search of a later
    // session with the same handle fail as already active.
    state().finds.clear();
    return state().backend->C_Finalize(reserved);
}

CK_RV test_get_slot_list(CK_BBOOL token_present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count_ptr)
{
    if (count_ptr == nullptr)
        return CKR_ARGUMENTS_BAD;
    // The whole list is built on each call, so the size query and the call that fetches the slots
    // go through the same steps and switches.
    std::vector<CK_SLOT_ID> slots;
    if (value("hide_slots") == 0) {
        CK_ULONG n = 0;
        CK_RV rv = state().backend->C_GetSlotList(token_present, nullptr, &n);
        if (rv != CKR_OK)
            return rv;
        slots.resize(n);
        rv = state().backend->C_GetSlotList(token_present, slots.data(), &n);
        if (rv != CKR_OK)
            return rv;
        // The second call reports how many ids it really wrote, which may be fewer than the first
        // announced.
        slots.resize(n);
    }
    // With "extra_slots" at 2, the ids 0x7F000000 and 0x7F000001 are appended, even when the real
    // slots are hidden. They exist only in this list: no other override treats them specially.
    for (long i = 0; i < value("extra_slots"); ++i)
        slots.push_back(0x7F000000UL + static_cast<CK_SLOT_ID>(i));
    // The same variable carries the capacity in and the count out, so the capacity is saved first.
    // The count is written even when the buffer is too small, which lets the caller retry with the
    // right size.
    const CK_ULONG room = *count_ptr;
    *count_ptr = slots.size();
    if (list == nullptr)
        return CKR_OK;
    if (room < slots.size())
        return CKR_BUFFER_TOO_SMALL;
    std::copy(slots.begin(), slots.end(), list);
    return CKR_OK;
}

CK_RV test_wait_for_slot_event(CK_FLAGS flags, CK_SLOT_ID_PTR slot, CK_VOID_PTR reserved)
{
    // The switch is not cleared by answering, so repeated calls report the same slot until a test
    // sets it to 0.
    if (value("event_slot") != 0 && slot != nullptr) {
        *slot = static_cast<CK_SLOT_ID>(value("event_slot"));
        return CKR_OK;
    }
    return state().backend->C_WaitForSlotEvent(flags, slot, reserved);
}

CK_RV test_close_session(CK_SESSION_HANDLE session)
{
    // The search ends with its session, so a new session that gets the same handle starts without
    // one.
    state().finds.erase(session);
    return state().backend->C_CloseSession(session);
}

CK_RV test_close_all_sessions(CK_SLOT_ID slot)
{
    state().finds.clear();
    return state().backend->C_CloseAllSessions(slot);
}

// Removes a CK_ULONG attribute that gives the length of another one (in
// units per byte); false when it does not match that length.
bool drop_length_attribute(std::vector<CK_ATTRIBUTE>& attributes, CK_ATTRIBUTE_TYPE length_type,
                           CK_ATTRIBUTE_TYPE value_type, CK_ULONG units_per_byte)
{
    // Makes a predicate for one attribute type; both lookups below use it.
    auto has = [](CK_ATTRIBUTE_TYPE type) { return [type](const CK_ATTRIBUTE& a) { return a.type == type; }; };
    auto length = std::find_if(attributes.begin(), attributes.end(), has(length_type));
    // The length is optional, and a template without it passes unchanged. A length whose value is
    // missing is refused further down.
    if (length == attributes.end())
        return true;
    auto value = std::find_if(attributes.begin(), attributes.end(), has(value_type));
    CK_ULONG declared = 0;
    if (length->ulValueLen != sizeof declared || length->pValue == nullptr || value == attributes.end())
        return false;
    std::memcpy(&declared, length->pValue, sizeof declared);
    // A modulus of 256 bytes with 8 units per byte must be declared as 2048; a certificate of 900
    // bytes with 1 unit per byte as 900.
    if (declared != value->ulValueLen * units_per_byte)
        return false;
    attributes.erase(length);
    return true;
}

CK_RV test_create_object(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR attributes, CK_ULONG n,
                         CK_OBJECT_HANDLE_PTR object)
{
    // The checks here run before the backend call, so a template they refuse leaves no object on
    // the token.
    count("create_calls");
    split_template t;
    if (!split(attributes, n, t))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    // The vendor's module takes a certificate's CKA_VALUE_LEN and a private
    // key's CKA_MODULUS_BITS; SoftHSM2 knows neither there, so they are
    // checked against the value they describe and left out.
    if (t.object_class == CKO_CERTIFICATE && !drop_length_attribute(t.standard, CKA_VALUE_LEN, CKA_VALUE, 1))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    if (t.object_class == CKO_PRIVATE_KEY && !drop_length_attribute(t.standard, CKA_MODULUS_BITS, CKA_MODULUS, 8))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    // The id is the key of the bindings, so without one there would be nothing to attach the
    // container to.
    if ((t.has_container || t.has_key_spec) && !t.has_id)
        return CKR_TEMPLATE_INCOMPLETE;
    // Comes after the template checks: a malformed template still gets its own error, and only a
    // well-formed private key meets the full token.
    if (t.object_class == CKO_PRIVATE_KEY && value("refuse_private_key") != 0)
        return CKR_DEVICE_MEMORY;
    // The vendor's module takes a generic secret for any cipher; SoftHSM2
    // needs the cipher's key type, so AES-sized secrets become AES keys.
    static const CK_KEY_TYPE aes = CKK_AES;
    if (t.object_class == CKO_SECRET_KEY) {
        // Attributes may come in any order, so the value's length is collected in a pass of its
        // own before the key type is looked at.
        CK_ULONG value_length = 0;
        for (const CK_ATTRIBUTE& a : t.standard) {
            if (a.type == CKA_VALUE)
                value_length = a.ulValueLen;
        }
        // Only the pointer in the copied attribute is redirected; the caller's template still says
        // generic secret. The lengths are those of AES-128, AES-192 and AES-256, so a secret of 20
        // bytes, for example, stays generic.
        for (CK_ATTRIBUTE& a : t.standard) {
            if (a.type == CKA_KEY_TYPE && a.ulValueLen == sizeof(CK_KEY_TYPE) && a.pValue != nullptr
                && *static_cast<const CK_KEY_TYPE*>(a.pValue) == CKK_GENERIC_SECRET
                && (value_length == 16 || value_length == 24 || value_length == 32))
                a.pValue = const_cast<CK_KEY_TYPE*>(&aes);
        }
    }
    const CK_RV rv = state().backend->C_CreateObject(session, t.standard.data(), t.standard.size(), object);
    if (rv != CKR_OK)
        return rv;
    // Binding last means that a container is recorded only for an object the backend has accepted.
    return bind_created(t);
}

CK_RV test_generate_key_pair(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR public_template,
                             CK_ULONG public_count, CK_ATTRIBUTE_PTR private_template, CK_ULONG private_count,
                             CK_OBJECT_HANDLE_PTR public_key, CK_OBJECT_HANDLE_PTR private_key)
{
    count("generate_calls");
    split_template pub;
    split_template pri;
    if (!split(public_template, public_count, pub) || !split(private_template, private_count, pri))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    // Another exponent than the usual 65537, as some tokens choose.
    unsigned char exponent[4];
    // Written most significant byte first, as PKCS#11 expects of big integers: 3 becomes 00 00 00
    // 03. The array is declared outside this block because the template points to it until the
    // backend call returns.
    if (const long e = value("generate_exponent"); e > 0) {
        for (int i = 0; i < 4; ++i)
            exponent[i] = static_cast<unsigned char>(static_cast<unsigned long>(e) >> (24 - 8 * i));
        pub.standard.push_back(CK_ATTRIBUTE{CKA_PUBLIC_EXPONENT, exponent, sizeof exponent});
    }
    // Also outside its block for the sake of the pointer. Only a CKA_MODULUS_BITS that the caller
    // supplied is redirected, and its length is left as given, so it must already be that of a
    // CK_ULONG.
    CK_ULONG bits = 0;
    if (const long b = value("generate_bits"); b > 0) {
        bits = static_cast<CK_ULONG>(b);
        for (CK_ATTRIBUTE& a : pub.standard) {
            if (a.type == CKA_MODULUS_BITS)
                a.pValue = &bits;
        }
    }
    // Whether the caller asked for a private key that cannot leave the
    // token, rather than leaving it to the token's default.
    state().values["generated_unextractable"] = 0;
    // Recorded before the backend is asked, so the answer is there even when the generation fails.
    for (const CK_ATTRIBUTE& a : pri.standard) {
        if (a.type == CKA_EXTRACTABLE && a.ulValueLen == 1 && a.pValue != nullptr
            && *static_cast<const CK_BBOOL*>(a.pValue) == CK_FALSE)
            state().values["generated_unextractable"] = 1;
    }
    const CK_RV rv = state().backend->C_GenerateKeyPair(session, mechanism, pub.standard.data(), pub.standard.size(),
                                                        pri.standard.data(), pri.standard.size(), public_key,
                                                        private_key);
    if (rv != CKR_OK)
        return rv;
    // Each half is bound from its own template. When both carry the same id they share one entry,
    // and the private key's container is the one that remains.
    const CK_RV bound = bind_created(pub);
    return bound != CKR_OK ? bound : bind_created(pri);
}

CK_RV test_get_attribute_value(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR attributes,
                               CK_ULONG n)
{
    // Vendor attributes are answered here, while the others go to the backend in one batch. For a
    // template of container name, CKA_ID, key spec and CKA_LABEL, positions becomes 1, 3, which
    // leads each batch entry back to its place.
    std::vector<CK_ATTRIBUTE> standard;
    std::vector<CK_ULONG> positions;
    CK_RV vendor_rv = CKR_OK;
    for (CK_ULONG i = 0; i < n; ++i) {
        CK_ATTRIBUTE& a = attributes[i];
        if (!is_vendor(a.type)) {
            standard.push_back(a);
            positions.push_back(i);
            continue;
        }
        const container_ref* container = container_of(session, object);
        // One attribute that is not available does not end the call: it is marked, the rest are
        // still answered, and the error is returned at the end.
        if (container == nullptr) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            vendor_rv = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        bytes data;
        if (a.type == kAttrContainerName) {
            data.assign(container->name.begin(), container->name.end());
            data.push_back(0);
        } else {
            data.resize(sizeof(uint32_t));
            std::memcpy(data.data(), &container->key_spec, sizeof(uint32_t));
        }
        // The usual PKCS#11 cases: for the name "abc", a null buffer gets the length 4, a buffer
        // of 3 bytes is marked unavailable, and one of 4 or more is filled.
        if (a.pValue == nullptr) {
            a.ulValueLen = data.size();
        } else if (a.ulValueLen < data.size()) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            vendor_rv = CKR_BUFFER_TOO_SMALL;
        } else {
            std::memcpy(a.pValue, data.data(), data.size());
            a.ulValueLen = data.size();
        }
    }
    CK_RV rv = CKR_OK;
    // The backend writes values straight into the caller's buffers through the copied pointers.
    // Only the lengths land in the copies, so they are carried back, also after an error, because
    // they show which attribute failed.
    if (!standard.empty()) {
        rv = state().backend->C_GetAttributeValue(session, object, standard.data(), standard.size());
        for (size_t i = 0; i < standard.size(); ++i)
            attributes[positions[i]].ulValueLen = standard[i].ulValueLen;
    }
    // An error from the backend takes precedence over one found among the vendor attributes.
    return rv != CKR_OK ? rv : vendor_rv;
}

// SoftHSM2 refuses to set attributes that cannot change even to their
// current value; the vendor's module accepts that, so unchanged values are
// left out.
CK_RV test_set_attribute_value(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR attributes,
                               CK_ULONG n)
{
    split_template t;
    if (!split(attributes, n, t))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    std::vector<CK_ATTRIBUTE> changed;
    for (const CK_ATTRIBUTE& a : t.standard) {
        // Left out without comparing it to the value, unlike at creation.
        if (a.type == CKA_VALUE_LEN)
            continue;
        // The lengths are compared first, and the value is fetched only when they agree. An
        // attribute that differs or cannot be read counts as changed, which leaves the verdict to
        // the backend.
        CK_ATTRIBUTE current{a.type, nullptr, 0};
        bytes data;
        if (state().backend->C_GetAttributeValue(session, object, &current, 1) == CKR_OK
            && current.ulValueLen == a.ulValueLen) {
            data.resize(current.ulValueLen);
            current.pValue = data.data();
            if (state().backend->C_GetAttributeValue(session, object, &current, 1) == CKR_OK
                && (data.empty() || std::memcmp(data.data(), a.pValue, data.size()) == 0))
                continue;
        }
        changed.push_back(a);
    }
    // When nothing has changed the backend is not called at all, and the standard part counts as
    // successful.
    if (!changed.empty()) {
        const CK_RV rv = state().backend->C_SetAttributeValue(session, object, changed.data(), changed.size());
        if (rv != CKR_OK)
            return rv;
    }
    // The id is read after the standard attributes were set, so when the same call changes CKA_ID,
    // the container is bound to the new id.
    if (t.has_container || t.has_key_spec) {
        bytes id;
        if (!read_id(session, object, id))
            return CKR_GENERAL_ERROR;
        // Creates the binding when the id had none. An attribute missing from the template leaves
        // its field as it was, so name and key spec can be set in separate calls.
        container_ref& ref = state().bindings[id];
        if (t.has_container)
            ref.name = t.container.name;
        if (t.has_key_spec)
            ref.key_spec = t.container.key_spec;
        add_container(ref.name);
    }
    return CKR_OK;
}

CK_RV test_find_objects_init(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR attributes, CK_ULONG n)
{
    count("find_init_calls");
    auto& finds = state().finds;
    // The backend's own search is already closed by the time this function returns, so it could
    // not report a second start; the entry in finds does.
    if (finds.count(session) != 0)
        return CKR_OPERATION_ACTIVE;
    split_template t;
    if (!split(attributes, n, t))
        return CKR_ATTRIBUTE_VALUE_INVALID;
    CK_FUNCTION_LIST_PTR backend = state().backend;
    CK_RV rv = backend->C_FindObjectsInit(session, t.standard.data(), t.standard.size());
    if (rv != CKR_OK)
        return rv;
    // The search is run to its end at once, in batches of 64, and closed before the filter below
    // reads any attributes. It is closed after an error as well, so the session can search again.
    std::vector<CK_OBJECT_HANDLE> all;
    CK_OBJECT_HANDLE batch[64];
    CK_ULONG got = 0;
    while ((rv = backend->C_FindObjects(session, batch, 64, &got)) == CKR_OK && got > 0)
        all.insert(all.end(), batch, batch + got);
    backend->C_FindObjectsFinal(session);
    if (rv != CKR_OK)
        return rv;
    // Created before the filter runs, so a search without matches is still active and yields a
    // count of 0 instead of an error.
    std::vector<CK_OBJECT_HANDLE>& kept = finds[session];
    for (CK_OBJECT_HANDLE object : all) {
        // Without a vendor attribute in the template every handle is kept and no ids are read.
        // Otherwise an object must be bound and agree with each vendor attribute that was given.
        if (t.has_container || t.has_key_spec) {
            const container_ref* container = container_of(session, object);
            if (container == nullptr || (t.has_container && container->name != t.container.name)
                || (t.has_key_spec && container->key_spec != t.container.key_spec))
                continue;
        }
        kept.push_back(object);
    }
    return CKR_OK;
}

CK_RV test_find_objects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR objects, CK_ULONG max_count,
                        CK_ULONG_PTR count_ptr)
{
    auto it = state().finds.find(session);
    if (it == state().finds.end())
        return CKR_OPERATION_NOT_INITIALIZED;
    if (count_ptr == nullptr || (objects == nullptr && max_count > 0))
        return CKR_ARGUMENTS_BAD;
    std::vector<CK_OBJECT_HANDLE>& pending = it->second;
    // Handles leave the list as they are delivered: with 5 pending and room for 2, successive
    // calls return 2, 2, 1 and then 0, which tells the caller to stop.
    const CK_ULONG taken = std::min<CK_ULONG>(max_count, pending.size());
    std::copy(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken), objects);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    *count_ptr = taken;
    return CKR_OK;
}

CK_RV test_find_objects_final(CK_SESSION_HANDLE session)
{
    // Only the local entry has to go, since the backend's search was closed when this one began.
    return state().finds.erase(session) != 0 ? CKR_OK : CKR_OPERATION_NOT_INITIALIZED;
}

CK_RV test_destroy_object(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
{
    // Refused attempts are counted too. Destroying an object leaves its binding in place, where it
    // still serves other objects with the same CKA_ID.
    count("destroy_calls");
    if (value("refuse_destroy") != 0)
        return CKR_ACTION_PROHIBITED;
    return state().backend->C_DestroyObject(session, object);
}

// Any type other than the SO, including a context-specific login, counts as the user.
const char* failures_key(CK_USER_TYPE type)
{
    return type == CKU_SO ? "so_failures" : "user_failures";
}

CK_RV test_login(CK_SESSION_HANDLE session, CK_USER_TYPE type, CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    const char* key = failures_key(type);
    // Asked before the backend, so a locked kind is refused even with the correct PIN. At the
    // default of 6, the sixth refusal is the one that locks.
    if (value(key) >= max_tries())
        return CKR_PIN_LOCKED;
    const CK_RV rv = state().backend->C_Login(session, type, pin, length);
    // An empty PIN is not counted as a try. Other errors, such as already being logged in, neither
    // raise nor reset the count.
    if ((rv == CKR_PIN_INCORRECT || rv == CKR_PIN_LEN_RANGE) && length > 0)
        ++state().values[key];
    else if (rv == CKR_OK)
        state().values[key] = 0;
    return rv;
}

CK_RV test_get_token_info(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    const CK_RV rv = state().backend->C_GetTokenInfo(slot, info);
    if (rv == CKR_OK && value("uninitialised") != 0)
        info->flags &= ~CKF_TOKEN_INITIALIZED;
    if (rv == CKR_OK && value("pin_flags") != 0) {
        struct kind_flags {
            const char* failures;
            CK_FLAGS low, final_try, locked;
        };
        // Pairs each counter with its three flags, so that one loop serves both kinds of PIN.
        const kind_flags kinds[] = {
            {"user_failures", CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_LOCKED},
            {"so_failures", CKF_SO_PIN_COUNT_LOW, CKF_SO_PIN_FINAL_TRY, CKF_SO_PIN_LOCKED},
        };
        for (const kind_flags& kind : kinds) {
            info->flags &= ~(kind.low | kind.final_try | kind.locked);
            const long left = max_tries() - value(kind.failures);
            if (left <= 0)
                info->flags |= kind.locked;
            else if (left == 1)
                info->flags |= kind.final_try;
            else if (value(kind.failures) > 0)
                info->flags |= kind.low;
        }
    }
    // Looks at the flag after "uninitialised" may have cleared it, so such a token keeps the
    // backend's label. The field is padded with spaces and has no terminating zero, and a longer
    // label is cut to fit.
    if (rv == CKR_OK && value("label_set") != 0 && (info->flags & CKF_TOKEN_INITIALIZED) != 0) {
        std::memset(info->label, ' ', sizeof info->label);
        std::memcpy(info->label, label_override().data(), std::min(label_override().size(), sizeof info->label));
    }
    return rv;
}

// Numbers the arguments from 0: recording "write_file" with four values sets "write_file_0" to
// "write_file_3". Pointers are stored as plain numbers and are not followed.
void record(const char* name, std::initializer_list<uintptr_t> arguments)
{
    long i = 0;
    for (uintptr_t argument : arguments)
        state().values[std::string(name) + "_" + std::to_string(i++)] = static_cast<long>(argument);
}

// ---- the vendor's extension table ----------------------------------------

int32_t ext_get_pin_state(CK_SLOT_ID, uint32_t kind, unsigned char* record12)
{
    if (value("no_pin_state") != 0)
        return static_cast<int32_t>(CKR_FUNCTION_NOT_SUPPORTED);
    // Kind 0 is the SO PIN and kind 1 the user PIN.
    if (record12 == nullptr || kind > 1)
        return static_cast<int32_t>(CKR_ARGUMENTS_BAD);
    const long failures = value(kind == 0 ? "so_failures" : "user_failures");
    // The difference can be negative when "max_tries" is lowered below the failures already
    // counted, hence the floor at 0.
    const auto tries = static_cast<uint32_t>(std::max(0L, max_tries() - failures));
    const auto most = static_cast<uint32_t>(max_tries());
    // The 12-byte record holds the tries left at offset 0, the maximum at offset 4, both in the
    // machine's byte order, and four single bytes from offset 8. The first of those is 1 when no
    // tries are left; the other three are constant.
    std::memcpy(record12, &tries, 4);
    std::memcpy(record12 + 4, &most, 4);
    const unsigned char rest[4] = {static_cast<unsigned char>(tries == 0 ? 1 : 0), 0xC, 0xD, 0xE};
    std::memcpy(record12 + 8, rest, 4);
    return 0;
}

int32_t ext_unlock_user_pin(CK_SESSION_HANDLE session, uintptr_t value1, uintptr_t value2, const char* new_pin,
                            uint32_t pin_length)
{
    count("unlock_calls");
    auto* so_pin = reinterpret_cast<CK_UTF8CHAR_PTR>(value1);
    CK_FUNCTION_LIST_PTR backend = state().backend;
    CK_RV rv = backend->C_Login(session, CKU_SO, so_pin, value2);
    if (rv != CKR_OK)
        return static_cast<int32_t>(rv);
    // C_InitPIN works only while the SO is logged in, which is why the login comes first.
    rv = backend->C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(new_pin)), pin_length);
    // Logs out whether or not the new PIN was accepted, so the session is not left with SO rights.
    // Only an accepted PIN clears the user's failures.
    backend->C_Logout(session);
    if (rv == CKR_OK)
        state().values["user_failures"] = 0;
    return static_cast<int32_t>(rv);
}

int32_t ext_set_label(CK_SESSION_HANDLE, const char* label, uint32_t length)
{
    // The given length decides, not a terminating zero. The label is not written to the token;
    // test_get_token_info puts it over the backend's label.
    label_override().assign(label == nullptr ? "" : label, length);
    state().values["label_set"] = 1;
    return 0;
}

// Touches no objects, bindings or containers: a successful format only clears the user's failures,
// and a refused one changes nothing but the counter.
int32_t ext_format(CK_SESSION_HANDLE, const void*)
{
    count("format_calls");
    if (value("fail_format") != 0)
        return static_cast<int32_t>(CKR_DEVICE_ERROR);
    state().values["user_failures"] = 0;
    return 0;
}

int32_t ext_reload_objects(CK_SESSION_HANDLE)
{
    // Reloads nothing and returns the code the test has chosen, which is 0 by default.
    return static_cast<int32_t>(value("reload_result"));
}

// Reachable only while "cmap_entry" is set, since the table entry is null otherwise.
int32_t ext_build_cmap_files(CK_SLOT_ID slot, uint32_t flag)
{
    state().values["cmap_slot"] = static_cast<long>(slot);
    state().values["cmap_flag"] = static_cast<long>(flag);
    return 0;
}

int32_t ext_write_sectors(CK_SESSION_HANDLE, uintptr_t p2, uintptr_t p3, uintptr_t p4)
{
    // Moves no data. The raw arguments are kept so that a test can check each one's value and
    // position.
    record("write_sectors", {p2, p3, p4});
    return 0;
}

int32_t ext_read_sectors(CK_SESSION_HANDLE, uintptr_t p2, uintptr_t p3, uintptr_t p4)
{
    record("read_sectors", {p2, p3, p4});
    return 0;
}

int32_t ext_write_file(CK_SESSION_HANDLE, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d)
{
    record("write_file", {a, b, c, d});
    return 0;
}

int32_t ext_read_file(CK_SESSION_HANDLE, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uint32_t* copy)
{
    // The number behind copy is recorded before it is overwritten below; a null pointer is
    // recorded as 0.
    record("read_file", {a, b, c, d, copy == nullptr ? 0 : uintptr_t(*copy)});
    if (copy != nullptr)
        *copy = 0; // the vendor writes back through it
    return 0;
}

int32_t ext_get_token_info(CK_SLOT_ID, unsigned char* buffer64, uint32_t* four, uint32_t* sixteen,
                           uint32_t* vendor_info_b, uint32_t* vendor_info_a, uint32_t* zero)
{
    count("token_info_calls");
    // The caller has to preset the numbers behind these pointers to 4, 16 and 0, and they are left
    // unchanged. The b result comes before the a result in the parameter list, and the two get
    // different values, so a mix-up shows.
    if (buffer64 == nullptr || four == nullptr || *four != 4 || sixteen == nullptr || *sixteen != 16
        || zero == nullptr || *zero != 0)
        return static_cast<int32_t>(CKR_ARGUMENTS_BAD);
    *vendor_info_a = 0x0A0A;
    *vendor_info_b = 0x0B0B;
    return 0;
}

int32_t ext_create_container(CK_SESSION_HANDLE, const char* name)
{
    if (name == nullptr)
        return static_cast<int32_t>(CKR_ARGUMENTS_BAD);
    auto& containers = state().containers;
    // An existing name is an error here, whereas add_container quietly accepts it when an object
    // is created.
    if (std::find(containers.begin(), containers.end(), name) != containers.end())
        return static_cast<int32_t>(CKR_FUNCTION_FAILED);
    containers.push_back(name);
    return 0;
}

int32_t ext_delete_container(CK_SESSION_HANDLE, const char* name)
{
    if (name == nullptr)
        return static_cast<int32_t>(CKR_ARGUMENTS_BAD);
    auto& containers = state().containers;
    auto it = std::find(containers.begin(), containers.end(), name);
    if (it == containers.end())
        return static_cast<int32_t>(CKR_FUNCTION_FAILED);
    containers.erase(it);
    // Every binding to the container goes with it. The objects stay on the token but lose their
    // vendor attributes, so a search by container no longer finds them. erase returns the next
    // entry, which keeps the loop valid.
    auto& bindings = state().bindings;
    for (auto b = bindings.begin(); b != bindings.end();)
        b = b->second.name == name ? bindings.erase(b) : std::next(b);
    return 0;
}

int32_t ext_enum_containers(CK_SESSION_HANDLE, char* buffer, uint32_t* length)
{
    if (length == nullptr)
        return static_cast<int32_t>(CKR_ARGUMENTS_BAD);
    // Each name ends in a zero and one more zero ends the list: "a" and "bc" take 6 bytes. With no
    // containers the list is a single zero, so the reported length is 1.
    std::string list;
    for (const std::string& name : state().containers)
        list.append(name).push_back('\0');
    list.push_back('\0');
    // The capacity is saved before the needed size replaces it, and that size is reported in all
    // three outcomes below.
    const uint32_t room = *length;
    *length = static_cast<uint32_t>(list.size());
    if (buffer == nullptr)
        return 0;
    if (room < list.size())
        return static_cast<int32_t>(CKR_BUFFER_TOO_SMALL);
    std::memcpy(buffer, list.data(), list.size());
    return 0;
}

// The three values are only stored for the test to read; nothing is called through them.
int32_t ext_register_callbacks(uintptr_t a, uintptr_t b, uintptr_t c)
{
    state().values["callback_a"] = static_cast<long>(a);
    state().values["callback_b"] = static_cast<long>(b);
    state().values["callback_c"] = static_cast<long>(c);
    return 0;
}

// Both exported table functions come through here, so either may be called first. A backend that
// is already set means that both tables are ready and nothing is done again.
bool load_backend()
{
    module_state& s = state();
    if (s.backend != nullptr)
        return true;
    const char* path = std::getenv("KEYHOLD_TEST_BACKEND");
    // The handle survives a failed attempt, so a retry does not open the library twice. RTLD_LOCAL
    // keeps the backend's symbols, among them its own C_GetFunctionList, out of the global scope.
    if (g_backend_handle == nullptr)
        g_backend_handle = dlopen(path != nullptr ? path : "/usr/lib/softhsm/libsofthsm2.so", RTLD_NOW | RTLD_LOCAL);
    if (g_backend_handle == nullptr)
        return false;
    auto get_list = reinterpret_cast<CK_C_GetFunctionList>(dlsym(g_backend_handle, "C_GetFunctionList"));
    if (get_list == nullptr || get_list(&s.backend) != CKR_OK || s.backend == nullptr) {
        // A failed call may have left something in the pointer, and a value other than null would
        // pass for a finished load next time.
        s.backend = nullptr;
        return false;
    }
    // The copy must come before the replacements, which it would otherwise overwrite. Entries not
    // replaced below lead straight to the backend.
    s.functions = *s.backend;
    s.functions.C_Initialize = test_initialize;
    s.functions.C_Finalize = test_finalize;
    s.functions.C_GetSlotList = test_get_slot_list;
    s.functions.C_WaitForSlotEvent = test_wait_for_slot_event;
    s.functions.C_CloseSession = test_close_session;
    s.functions.C_CloseAllSessions = test_close_all_sessions;
    s.functions.C_CreateObject = test_create_object;
    s.functions.C_GenerateKeyPair = test_generate_key_pair;
    s.functions.C_GetAttributeValue = test_get_attribute_value;
    s.functions.C_SetAttributeValue = test_set_attribute_value;
    s.functions.C_FindObjectsInit = test_find_objects_init;
    s.functions.C_FindObjects = test_find_objects;
    s.functions.C_FindObjectsFinal = test_find_objects_final;
    s.functions.C_DestroyObject = test_destroy_object;
    s.functions.C_Login = test_login;
    s.functions.C_GetTokenInfo = test_get_token_info;

    // build_cmap_files is not set here, because "cmap_entry" controls it and may have been set
    // before the load.
    s.extension.create_container = ext_create_container;
    s.extension.delete_container = ext_delete_container;
    s.extension.enum_containers = ext_enum_containers;
    s.extension.register_callbacks = ext_register_callbacks;
    s.extension.get_pin_state = ext_get_pin_state;
    s.extension.unlock_user_pin = ext_unlock_user_pin;
    s.extension.set_label = ext_set_label;
    s.extension.format = ext_format;
    s.extension.reload_objects = ext_reload_objects;
    s.extension.write_sectors = ext_write_sectors;
    s.extension.read_sectors = ext_read_sectors;
    s.extension.write_file = ext_write_file;
    s.extension.read_file = ext_read_file;
    s.extension.get_token_info = ext_get_token_info;
    return true;
}

} // namespace

// Successful calls return the same table, which belongs to the module and must not be freed.
TEST_MODULE_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    if (list == nullptr)
        return CKR_ARGUMENTS_BAD;
    if (!load_backend())
        return CKR_GENERAL_ERROR;
    *list = &state().functions;
    return CKR_OK;
}

TEST_MODULE_EXPORT CK_RV M_GetExtFunctionList(vendor_extension_table** table)
{
    if (table == nullptr)
        return CKR_ARGUMENTS_BAD;
    if (!load_backend())
        return CKR_GENERAL_ERROR;
    *table = &state().extension;
    return CKR_OK;
}

TEST_MODULE_EXPORT void keyhold_test_module_set(const char* key, long value)
{
    state().values[key] = value;
    // The table is changed in place, so a caller that already holds it sees the entry appear or
    // vanish at once.
    if (std::strcmp(key, "cmap_entry") == 0)
        state().extension.build_cmap_files = value != 0 ? ext_build_cmap_files : nullptr;
}

TEST_MODULE_EXPORT long keyhold_test_module_get(const char* key)
{
    return value(key);
}

// Gives a container to objects that were created without the vendor attributes. The token is not
// consulted, so the id may be bound before any object has it, and an earlier binding of the id is
// replaced.
TEST_MODULE_EXPORT void keyhold_test_module_bind(const char* container, uint32_t key_spec, const unsigned char* id,
                                                 unsigned long id_length)
{
    state().bindings[bytes(id, id + id_length)] = container_ref{container, key_spec};
    add_container(container);
}

// Returns the switches, counters, label and containers to their starting state between tests. The
// loaded backend and both tables stay, so pointers already handed out remain valid; objects on the
// token and open sessions are not touched.
TEST_MODULE_EXPORT void keyhold_test_module_reset(void)
{
    module_state& s = state();
    s.values.clear();
    s.extension.build_cmap_files = nullptr;
    label_override().clear();
    s.containers.clear();
    s.bindings.clear();
    s.finds.clear();
}

// Runs when this library is unloaded or the process ends, and balances the single dlopen in
// load_backend.
__attribute__((destructor)) static void unload_backend()
{
    if (g_backend_handle != nullptr)
        dlclose(g_backend_handle);
}
