// What opening a descriptor asks of the data source it names: the ODBC
// connection answers these.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <string>

class DescriptorSource {
 public:
  virtual ~DescriptorSource();
  // Connects to the named data source; false when it cannot be reached.
  virtual bool connect(const zString& name, const zString& userId, const zString& password) = 0;
  virtual bool tableExists(const zString& table) = 0;
  // The catalog name of the table found by `tableExists`.
  virtual zString databaseName() = 0;
  // SQLGetInfo of a numeric item; 0 when the driver does not say.
  virtual int32_t driverInfo(int32_t item) = 0;
  // Folder of the data source's database file; empty when it has none.
  virtual std::string dataSourceFolder() = 0;
  // A key of the data source's section of the data-source file.
  virtual zString dataSourceKey(const zString& dataSource, const zString& key) = 0;
  // Rewrites the data source's entry with that database file, driver and folder.
  virtual bool repairDataSource(const zString& dataSource, const zString& databaseFile,
                                const zString& driver, const zString& defaultDir) = 0;
};

namespace DriverInfo {
constexpr int32_t kMaxColumnNameLength = 30;
constexpr int32_t kMaxOrderByColumns = 99;
constexpr int32_t kMaxColumnsInTable = 101;
constexpr int32_t kMaxRowSize = 104;
constexpr int32_t kMaxCharLiteralLength = 108;
}  // namespace DriverInfo
