// Photo holders: the named photo slots of a badge record. Holder key 0 lies
// in the photo folder itself, key k in its sub-folder k.
#pragma once

#include "foundation/ObjectStream.h"

#include <functional>
#include <optional>
#include <vector>

class PhotoName : public zStorable {
  DECLARE_STORABLE(PhotoName)

 public:
  PhotoName() = default;
  PhotoName(zString name, int32_t key, zString source = {})
      : name(std::move(name)), key(key), source(std::move(source)) {}

  void persist(ObjectStream& stream) override;

  zString name;
  int32_t key = 0;
  zString source;  // TWAIN source to capture this holder from; empty: none

  static constexpr int32_t kVersion = 1;
};

class PhotoNamesList : public zStorable {
  DECLARE_STORABLE(PhotoNamesList)

 public:
  PhotoNamesList();
  ~PhotoNamesList() override;
  PhotoNamesList(const PhotoNamesList& other);
  PhotoNamesList& operator=(const PhotoNamesList& other);

  // Reading appends the stored holders to those already in the list.
  void persist(ObjectStream& stream) override;

  void clear();
  // One holder: key 0, "Main Photo", no source.
  void reset();
  void setName(int32_t key, const zString& name);
  bool remove(int32_t key);
  std::optional<zString> nameOfKey(int32_t key) const;
  int32_t keyOfName(const zString& name) const;
  std::optional<zString> sourceOfName(const zString& name) const;
  int32_t indexOfKey(int32_t key) const;
  int32_t freeKey() const;
  // One walk at a time; -1 ends it.
  int32_t firstKey();
  int32_t nextKey();
  // Appends the holders' names in list order; with `keyUsed`, only those
  // whose key it accepts.
  void fillNames(std::vector<zString>& names,
                 const std::function<bool(int32_t key)>& keyUsed = nullptr) const;

  const std::vector<PhotoName*>& holders() const { return holders_; }

 private:
  std::vector<PhotoName*> holders_;
  std::optional<std::size_t> walk_;
};
