#include "uidata_plugin/TaskItem.h"

#include "uidata_plugin/PluginKeys.h"

CQueueTaskItem::CQueueTaskItem() : m_nReserved(0) {}

CQueueTaskItem::~CQueueTaskItem() = default;

const char* CQueueTaskItem::GetTypeName() { return "QueueTaskItem"; }

void HandleResult::WriteTo(CUIData& target) {
    // PostHandleResult passes untouched defaults, so its bag gets handle false, continue true,
    // have-task false.
    target.SetData(uidata::kResultHandle, m_bHandle);
    target.SetData(uidata::kResultContinue, m_bContinue);
    target.SetData(uidata::kResultHaveTask, m_bHaveTask);
    target.SetDataShared(uidata::kResultTaskItem, m_taskItem);
}
