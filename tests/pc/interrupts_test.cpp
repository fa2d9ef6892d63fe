// Interrupt dispatch: calls go through the vector to whatever handler
// owns the address it holds.
#include "pc_fixture.h"

#include "pc/dos/resident.h"

#include <gtest/gtest.h>

using pc::FarPtr;
using pc::Regs;

TEST(Interrupts, CallsFollowTheVectorToTheHandlerThatOwnsTheAddress)
{
    pc_test::Machine machine;
    pc::Pc& pc = *machine.pc;
    int first = 0, second = 0;
    pc.interrupts().install(FarPtr{0x3000, 0x0010}, [&](Regs& r) { ++first; r.ax = 0x1111; });
    pc.interrupts().install(FarPtr{0x3000, 0x0020}, [&](Regs& r) { ++second; r.ax = 0x2222; });

    // Point vector 60h at the first handler with DOS function 25h, read it
    // back with 35h, then move it to the second one.
    Regs set;
    set.ax = 0x2560;
    set.ds = 0x3000;
    set.dx = 0x0010;
    pc.intr(0x21, set);
    Regs get;
    get.ax = 0x3560;
    pc.intr(0x21, get);
    EXPECT_EQ(get.es, 0x3000);
    EXPECT_EQ(get.bx, 0x0010);

    Regs call;
    pc.intr(0x60, call);
    EXPECT_EQ(call.ax, 0x1111);
    // 3001:0010 and 3000:0020 name the same byte: the second handler.
    pc.interrupts().set_vector(0x60, FarPtr{0x3001, 0x0010});
    pc.intr(0x60, call);
    EXPECT_EQ(call.ax, 0x2222);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(Interrupts, AnUnusedVectorReturnsAndAVectorIntoNowhereIsAFault)
{
    pc_test::Machine machine;
    pc::Pc& pc = *machine.pc;
    Regs r;
    r.ax = 0x1234;
    pc.intr(0x1C, r); // user timer: an IRET until a program hooks it
    EXPECT_EQ(r.ax, 0x1234);
    pc.interrupts().set_vector(0x61, FarPtr{0x5000, 0});
    pc.memory().set_byte(FarPtr{0x5000, 0}, 0x90);
    EXPECT_THROW(pc.intr(0x61, r), pc::Fault);
}

TEST(Interrupts, TheSerialVectorStartsWithoutSignatureAndAResidentStubCanTakeIt)
{
    pc_test::Machine machine;
    pc::Pc& pc = *machine.pc;
    auto signature_of_vector = [&] {
        // The three bytes before the handler's entry: segment - 1, offset + 13.
        Regs r;
        r.ax = 0x3514;
        pc.intr(0x21, r);
        return pc.memory().read_string(FarPtr{static_cast<std::uint16_t>(r.es - 1),
                                              static_cast<std::uint16_t>(r.bx + 13)}, 3);
    };
    EXPECT_NE(signature_of_vector(), "K7S");
    EXPECT_NE(signature_of_vector(), "ZUV");
    Regs status;
    status.ax = 0x0300;
    pc.intr(0x14, status);
    EXPECT_EQ(status.ax, 0x8000); // the plain BIOS service: no port, time-out

    {
        pc::ResidentStub stub(pc, 32);
        int calls = 0;
        FarPtr entry = stub.install(16, "K7S", [&](Regs& r) {
            ++calls;
            if (r.ax == 0xF501)
                r.ax = 0x0107;
        });
        FarPtr old = stub.hook(0x14, entry);
        EXPECT_EQ(signature_of_vector(), "K7S");
        Regs call;
        call.ax = 0xF501;
        pc.intr(0x14, call);
        EXPECT_EQ(call.ax, 0x0107);
        // Chaining to the old vector reaches the BIOS service.
        Regs chained;
        chained.ax = 0x0300;
        pc.interrupts().call_far(old, chained);
        EXPECT_EQ(chained.ax, 0x8000);
        EXPECT_EQ(calls, 1);
    }
    // With the stub gone the old vector is back.
    EXPECT_NE(signature_of_vector(), "K7S");
}
