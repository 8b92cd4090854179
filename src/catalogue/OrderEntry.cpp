#include "OrderEntry.h"

// TODO: filled in by the next commit.
TOrderEntry::TOrderEntry(TDataSet* products, const TOrderEntryParams& params) : FProducts(products), FParams(params) {}
TFieldDefs TOrderEntry::ItemFields() { return {}; }
void TOrderEntry::StartItems() {}
void TOrderEntry::ClearProductQuantities() {}
void TOrderEntry::UpdateSums() {}
double TOrderEntry::NettoSum() const { return 0; }
double TOrderEntry::BruttoSum() const { return 0; }
QString TOrderEntry::WorkingCopyFileName() { return {}; }
bool TOrderEntry::KeepsWorkingCopy() const { return false; }
bool TOrderEntry::SaveWorkingItems() { return false; }
int TOrderEntry::LoadWorkingItems() { return 0; }
int TOrderEntry::LoadOrderItems(const QString&) { return 0; }
void TOrderEntry::ShowItemQuantities() {}
bool TOrderEntry::CheckSourceRule() { return true; }
bool TOrderEntry::CheckQuantity(qint64&) { return false; }
bool TOrderEntry::LocateProduct(const QString&) { return false; }
bool TOrderEntry::SetQuantity(const QString&, qint64) { return false; }
bool TOrderEntry::AcceptQuantity(const QString&, qint64) { return false; }
bool TOrderEntry::DeleteQuantity(const QString&) { return false; }
bool TOrderEntry::DeleteItemRow() { return false; }
void TOrderEntry::SyncMasterToDetail() {}
TOrderEntry::TItemKeyResult TOrderEntry::ItemKey(bool, const std::function<void(const QString&)>&) { return TItemKeyResult::Nothing; }
QString TOrderEntry::BarcodeProductCode(const QString&, const TListVonalkod&) { return {}; }
TInventoryImportResult TOrderEntry::ImportInventoryFile(const QString&, const TListVonalkod&, bool) { return {}; }
bool TOrderEntry::HasItems() const { return false; }
TRecordOrderResult TOrderEntry::RecordOrder(const TMegFej&, const TOrderStore&) { return {}; }
void TOrderEntry::PriceItem(qint64) {}
int TOrderEntry::ItemRowOf(const QString&) { return -1; }
