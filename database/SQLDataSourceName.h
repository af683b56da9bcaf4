// The data source of a badge database: an ODBC.INI source or a file data
// source, with the user id and password the connection logs in with.
#pragma once

#include "foundation/Storable.h"
#include "platform/framework/zString.h"

#include <cstdint>

class SQLDataSourceName : public zStorable {
  DECLARE_STORABLE(SQLDataSourceName)

 public:
  enum Kind : int32_t { kOdbcIni = 0, kFileDsn = 1 };

  SQLDataSourceName() = default;
  SQLDataSourceName(zString name, int32_t type, zString userId = {}, zString password = {})
      : name(std::move(name)), type(type), userId(std::move(userId)),
        password(std::move(password)) {}

  // Stored form: the name; int32 -1; int32 length of the user id; the user
  // id followed by the password as one scrambled text; int32 type. The older
  // form has the type right after the name.
  void persist(ObjectStream& stream) override;

  // The same source: the same name (exact text) and type.
  bool sameSource(const SQLDataSourceName& other) const {
    return name == other.name && type == other.type;
  }

  zString name;
  int32_t type = kOdbcIni;  // Kind
  zString userId;
  zString password;
};
