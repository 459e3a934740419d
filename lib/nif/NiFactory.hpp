#pragma once

#include "NiObject.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// Creates blocks of one class.
class NiFactory {
public:
    virtual std::unique_ptr<NiObject> CreateEmpty() const = 0;
    virtual std::unique_ptr<NiObject> CreateFromStream(NiBlockStream& stream) const = 0;

protected:
    ~NiFactory() = default;
};

template <class T> class NiFactoryType final : public NiFactory {
public:
    // Value-initialised: every field the class gives no default starts at zero.
    std::unique_ptr<NiObject> CreateEmpty() const override { return std::make_unique<T>(); }
    std::unique_ptr<NiObject> CreateFromStream(NiBlockStream& stream) const override {
        auto block = CreateEmpty();
        block->Read(stream);
        return block;
    }
};

// The process-wide map from block-type name to factory.
class BlockFactoryRegistry {
public:
    static BlockFactoryRegistry& Instance();

    // A name already present keeps its first factory.
    template <class T> void Register() { factories.emplace(T::BlockTypeName, std::make_shared<NiFactoryType<T>>()); }
    std::shared_ptr<NiFactory> Find(const std::string& name) const;

private:
    BlockFactoryRegistry();
    std::unordered_map<std::string, std::shared_ptr<NiFactory>> factories;
};

// One row of the registration table: a type name and, once its class exists,
// how to register it.
struct NiRegistration {
    std::string_view name;
    void (*add)(BlockFactoryRegistry&);
};

// The registration table, in registration order (every registered name).
const std::vector<NiRegistration>& RegistrationTable();
