#pragma once
// A read-only view of a dictionary (std::map or std::unordered_map). Reading goes straight to
// the source, which must outlive the view; every changing operation throws std::logic_error, so
// code handed the view cannot change the table behind it.

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

template <class K, class V, class Map = std::map<K, V>>
class ReadOnlyDictionary {
public:
    using const_iterator = typename Map::const_iterator;

    explicit ReadOnlyDictionary(const Map& source) : source_(&source) {}

    std::size_t Count() const { return source_->size(); }
    bool ContainsKey(const K& key) const { return source_->find(key) != source_->end(); }
    bool TryGetValue(const K& key, V& value) const {
        auto it = source_->find(key);
        if (it == source_->end()) return false;
        value = it->second;
        return true;
    }
    // Throws std::out_of_range for a missing key, as std::map::at does.
    const V& operator[](const K& key) const { return source_->at(key); }
    const V& at(const K& key) const { return source_->at(key); }
    std::vector<K> Keys() const {
        std::vector<K> out;
        for (auto& [k, v] : *source_) out.push_back(k);
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        for (auto& [k, v] : *source_) out.push_back(v);
        return out;
    }
    const_iterator begin() const { return source_->begin(); }
    const_iterator end() const { return source_->end(); }

    [[noreturn]] void Add(const K&, const V&) { refuse("Add"); }
    [[noreturn]] bool Remove(const K&) { refuse("Remove"); }
    [[noreturn]] void Clear() { refuse("Clear"); }
    [[noreturn]] void Set(const K&, const V&) { refuse("Set"); }

private:
    [[noreturn]] static void refuse(const char* what) {
        throw std::logic_error(std::string("ReadOnlyDictionary is read-only: ") + what);
    }

    const Map* source_;
};
