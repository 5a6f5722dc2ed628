/*
 * Carries out DOS's allocate, free and resize calls on a chain of memory blocks kept in guest
 * memory. Each block starts with a one-paragraph MCB that holds a signature, an owner and a size,
 * and the next MCB follows directly after its data. dos_memory_call wraps the chain in a Chain for
 * the length of one call; nothing is cached, so whatever the guest wrote over an MCB is seen, and
 * walks check each block before using it. Freeing only marks a block, and the next allocation or
 * resize merges free neighbours.
 */
#include "dos/dos_memory.h"

#include <algorithm>
#include <optional>

#include "devices/guest_bytes.h"

namespace {

constexpr std::uint8_t MIDDLE = 'M';
constexpr std::uint8_t LAST = 'Z';

// One MCB as it lies in memory at segment.
struct Block {
    std::uint8_t* memory;
    std::uint16_t segment;

    std::uint32_t base() const { return linear_address(segment, 0); }
    std::uint8_t signature() const { return memory[base()]; }
    bool last() const { return signature() == LAST; }
    std::uint16_t owner() const { return load_word(memory, base() + 1); }
    std::uint16_t size() const { return load_word(memory, base() + 3); }
    bool free() const { return owner() == 0; }
    std::uint16_t data() const { return static_cast<std::uint16_t>(segment + 1); }
    // The size leaves out the MCB's own paragraph, hence the 1: a block at 1000h with size 20h is
    // followed by one at 1021h.
    std::uint16_t next() const { return static_cast<std::uint16_t>(segment + 1 + size()); }
    // A signature, and an end inside the memory DOS manages.
    bool valid() const
    {
        // The end is added up in 32 bits, so a huge size cannot wrap round and pass. A middle
        // block that ends right at DOS_MEMORY_END is valid itself, but the walk fails at the next
        // step, because a chain has to end in a 'Z' block.
        return (signature() == MIDDLE || signature() == LAST) &&
               std::uint32_t{segment} + 1 + size() <= DOS_MEMORY_END;
    }

    // Sets the whole 16-byte MCB, with zeros after the size. Arguments read from this same block
    // are taken before the call overwrites them.
    void write(std::uint8_t signature, std::uint16_t owner, std::uint16_t size) const
    {
        memory[base()] = signature;
        store_word(memory, base() + 1, owner);
        store_word(memory, base() + 3, size);
        std::fill(memory + base() + 5, memory + base() + 16, std::uint8_t{0});
    }
};

// The chain as a walk: fails at a block that is not valid.
struct Chain {
    std::uint8_t* memory;
    std::uint16_t first;

    template <typename Visit>  // Visit(Block) returns true to stop the walk
    bool walk(Visit visit) const
    {
        // The signature and size are read again after visit, so a visit that enlarges the block
        // makes the walk go on after its new end.
        for (std::uint16_t segment = first;;) {
            const Block block{memory, segment};
            if (!block.valid())
                return false;
            if (visit(block) || block.last())
                return true;
            segment = block.next();
        }
    }

    // Merges each free block with the free blocks after it.
    bool merge_free() const
    {
        return walk([&](const Block& block) {
            while (block.free() && !block.last()) {
                const Block after{memory, block.next()};
                if (!after.valid() || !after.free())
                    break;  // a broken block stops the walk that follows
                // The MCB between the two becomes usable memory: free blocks of 10h and 20h
                // paragraphs make one of 31h. Taking over the signature keeps the chain's end
                // marked when the last block is absorbed.
                block.write(after.signature(), 0, static_cast<std::uint16_t>(block.size() + 1 + after.size()));
            }
            return false;
        });
    }

    // intact turns false only if a broken block comes before the one looked for, since the walk
    // stops at a match.
    std::optional<Block> find(std::uint16_t data_segment, bool& intact) const
    {
        std::optional<Block> found;
        intact = walk([&](const Block& block) {
            if (block.data() == data_segment)
                found = block;
            return found.has_value();
        });
        return found;
    }
};

// Cuts block to size paragraphs; the rest becomes a free block after it.
void split(const Block& block, std::uint16_t size, std::uint16_t owner)
{
    // size must not be more than total. The old values are read first because the writes below
    // replace them.
    const std::uint16_t total = block.size();
    const std::uint8_t signature = block.signature();
    if (total == size) {
        block.write(signature, owner, size);
        return;
    }
    // The new MCB costs a paragraph: cutting 100h to 40h leaves a free block of BFh. When just one
    // paragraph is over, the rest is a free block of size 0.
    block.write(MIDDLE, owner, size);
    const Block rest{block.memory, block.next()};
    rest.write(signature, 0, static_cast<std::uint16_t>(total - size - 1));
}

void fail(ServiceRegisters& regs, std::uint16_t error)
{
    regs.cf = true;
    regs.ax = error;
}

// Takes the first free block that is large enough and returns its data segment in AX.
void allocate(const Chain& chain, const DosArena& arena, ServiceRegisters& regs)
{
    if (!chain.merge_free())
        return fail(regs, dos_error::CHAIN_DESTROYED);
    std::optional<Block> chosen;
    std::uint16_t largest = 0;
    chain.walk([&](const Block& block) {
        if (block.free()) {
            largest = std::max(largest, block.size());
            if (!chosen && block.size() >= regs.bx)
                chosen = block;
        }
        return false;
    });
    // BX returns the largest free size. Programs ask for FFFFh paragraphs to learn it, so a failed
    // call has to set BX as well.
    if (!chosen) {
        fail(regs, dos_error::INSUFFICIENT_MEMORY);
        regs.bx = largest;
        return;
    }
    split(*chosen, regs.bx, arena.owner);
    regs.cf = false;
    regs.ax = chosen->data();
}

// The block whose data starts at ES; none (with the error set) when there is no such
// block or the chain is broken.
std::optional<Block> block_at_es(const Chain& chain, ServiceRegisters& regs)
{
    bool intact = false;
    const std::optional<Block> block = chain.find(regs.es, intact);
    if (!block)
        fail(regs, intact ? dos_error::INVALID_BLOCK : dos_error::CHAIN_DESTROYED);
    return block;
}

// Any owner's block can be freed. It keeps its size and signature, so the chain stays whole.
void release(const Chain& chain, ServiceRegisters& regs)
{
    const std::optional<Block> block = block_at_es(chain, regs);
    if (!block)
        return;
    block->write(block->signature(), 0, block->size());
    regs.cf = false;
}

// Resizes the block in place and never moves it. Free blocks are merged first, so that looking at
// one neighbour is enough to know how far it can grow.
void resize(const Chain& chain, ServiceRegisters& regs)
{
    if (!chain.merge_free())
        return fail(regs, dos_error::CHAIN_DESTROYED);
    const std::optional<Block> block = block_at_es(chain, regs);
    if (!block)
        return;
    // After merging, at most one free block follows: the block can take it whole.
    std::uint32_t most = block->size();
    if (!block->last()) {
        const Block after{chain.memory, block->next()};
        if (after.free())
            most += 1u + after.size();
    }
    // On failure BX returns the most the block could have, and its size is unchanged.
    if (regs.bx > most) {
        fail(regs, dos_error::INSUFFICIENT_MEMORY);
        regs.bx = static_cast<std::uint16_t>(most);
        return;
    }
    // The block first takes in the whole free neighbour, and split then gives back what was not
    // asked for. With 10h paragraphs and 20h free after it, most is 31h; a request for 18h leaves
    // 18h free.
    if (most > block->size()) {
        const Block after{chain.memory, block->next()};
        block->write(after.signature(), block->owner(), static_cast<std::uint16_t>(most));
    }
    split(*block, regs.bx, block->owner());
    chain.merge_free();
    regs.cf = false;
}

}  // namespace

// Makes one last block, owned by the program, of all memory from psp up to DOS_MEMORY_END. Nothing
// is free after this, so a program has to shrink its own block before it can allocate.
DosArena dos_memory_initialise(std::uint8_t* memory, std::uint16_t psp)
{
    const Block program{memory, static_cast<std::uint16_t>(psp - 1)};
    program.write(LAST, psp, static_cast<std::uint16_t>(DOS_MEMORY_END - psp));
    return {program.segment, psp};
}

// Errors reach the guest through CF and AX, so a call that fails is still done; unsupported means
// only that AH is none of these functions.
ServiceOutcome dos_memory_call(std::uint8_t* memory, const DosArena& arena, ServiceRegisters& regs)
{
    const Chain chain{memory, arena.first_block};
    switch (regs.ah()) {
    case 0x48:
        allocate(chain, arena, regs);
        return ServiceOutcome::done;
    case 0x49:
        release(chain, regs);
        return ServiceOutcome::done;
    case 0x4A:
        resize(chain, regs);
        return ServiceOutcome::done;
    default:
        return ServiceOutcome::unsupported;
    }
}
