/*
 * Gives builds outside Windows a registry in which nothing exists: every query reports false and
 * each name list is emptied, so callers see the same result as for a key that is missing.
 */
#include "Registry.h"

#ifndef _WIN32
namespace vexo::platform {
namespace {

// Off Windows there is no registry: no key is ever present.
class TNoRegistry final : public IRegistry {
public:
    bool KeyExists(const std::string&) const override { return false; }
    // names is cleared even though the call fails, so a caller never keeps entries from an earlier
    // query.
    bool GetKeyNames(const std::string&, std::vector<std::string>& names) const override {
        names.clear();
        return false;
    }
    bool GetValueNames(const std::string&, std::vector<std::string>& names) const override {
        names.clear();
        return false;
    }
    bool ValueExists(const std::string&, const std::string&) const override { return false; }
    bool ReadString(const std::string&, const std::string&, std::string&) const override { return false; }
};

} // namespace

std::unique_ptr<IRegistry> CreateSystemRegistry() {
    return std::make_unique<TNoRegistry>();
}
} // namespace vexo::platform
#endif
