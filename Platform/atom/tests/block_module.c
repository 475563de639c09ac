/* A library that makes a singleton block whose destroy callback is its own
   code, for the storage's clean-up after the library has been unloaded. */
#include <atom/atom.h>

#include <stddef.h>

typedef void (*BlockReport)(const char* name);

typedef struct {
    BlockReport report;
    const char* name;
} Block;

static void SL_STDCALL DestroyBlock(void* data)
{
    const Block* block = (const Block*)data;
    if (block->report) block->report(block->name);
}

SL_EXPORT int32_t MakeBlock(int32_t id, BlockReport report, const char* name)
{
    void* data = NULL;
    int32_t result = CreateSingletonStaticData(id, (int32_t)sizeof(Block), NULL, DestroyBlock);
    if (result == 0) result = GetSingletonStaticData(id, (int32_t)sizeof(Block), &data);
    if (result != 0) return result;
    ((Block*)data)->report = report;
    ((Block*)data)->name = name;
    return 0;
}
