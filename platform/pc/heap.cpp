// malloc, calloc and free over the heap between the program's data and its stack: a
// first-fit list of blocks, each with a header giving its size and whether it is free;
// neighbouring free blocks are merged when freed.
#include <cstdint>

#include "dos.h"

extern "C" char __heap_start[], __heap_end[];

namespace dos {

namespace {

struct Block {
    std::size_t size;  // bytes after the header
    bool free;
    Block* next;
};
constexpr std::size_t alignment = 4;

Block* first = nullptr;

void start_heap()
{
    first = reinterpret_cast<Block*>(__heap_start);
    first->size = std::size_t(__heap_end - __heap_start) - sizeof(Block);
    first->free = true;
    first->next = nullptr;
}

void split(Block* block, std::size_t bytes)
{
    if (block->size < bytes + sizeof(Block) + alignment)
        return;
    auto* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block + 1) + bytes);
    rest->size = block->size - bytes - sizeof(Block);
    rest->free = true;
    rest->next = block->next;
    block->size = bytes;
    block->next = rest;
}

}  // namespace

void* malloc(std::size_t bytes)
{
    if (!first)
        start_heap();
    bytes = (bytes + alignment - 1) & ~(alignment - 1);
    if (bytes == 0)
        bytes = alignment;
    for (Block* block = first; block; block = block->next) {
        if (!block->free || block->size < bytes)
            continue;
        split(block, bytes);
        block->free = false;
        return block + 1;
    }
    return nullptr;
}

void* calloc(std::size_t count, std::size_t bytes)
{
    if (bytes && count > std::size_t(-1) / bytes)
        return nullptr;
    std::size_t total = count * bytes;
    auto* block = static_cast<char*>(malloc(total));
    if (block)
        for (std::size_t i = 0; i < total; ++i)
            block[i] = 0;
    return block;
}

void free(void* pointer)
{
    if (!pointer)
        return;
    static_cast<Block*>(pointer)[-1].free = true;
    for (Block* block = first; block; block = block->next)
        while (block->free && block->next && block->next->free) {
            block->size += sizeof(Block) + block->next->size;
            block->next = block->next->next;
        }
}

}  // namespace dos
