// Scene set-up and the three world passes over the game's camera.
#include <algorithm>
#include <cstring>

#include "math/matrix.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

// The back-buffer value expected from an image. Bild18.bmp yields only its top colour, and an
// unknown name gives 0, which is also the cleared background, so names must match bilder()
// exactly.
uint16_t farbe_von(const char* datei) {
    for (const Bild& b : bilder())
        if (std::string(b.datei) == datei) return farbe565(b.farbe);
    return 0;
}

}  // namespace

TEST_F(SceneTest, SetUpSetsProjectionMaterialAndLoadsEveryTexture) {
    ASSERT_EQ(szene(), 1);
    EXPECT_EQ(log.text(), "Szene_init: successful \n");
    const gfx::Mat4& p = gfx::soft(d3d_device)->state().projection;
    // The same numbers that Projection_Matrix gives for an angle of 0.8, an aspect of 0.75 and
    // planes at 1 and 1000.
    const float expected[4][4] = {
        {1.7739f, 0, 0, 0}, {0, 2.3652f, 0, 0}, {0, 0, 1.001001f, 1}, {0, 0, -1.001001f, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(p.m[i][j], expected[i][j], 1e-4f);
    const gfx::Material& m = gfx::soft(d3d_device)->state().material;
    EXPECT_EQ(m.ambient.r, 1.0f);
    EXPECT_EQ(m.ambient.g, 1.0f);
    EXPECT_EQ(m.ambient.b, 0.0f);
    EXPECT_EQ(m.emissive.r, 1.0f);
    EXPECT_EQ(m.emissive.g, 0.0f);
    EXPECT_EQ(m.diffuse.a, 0.0f);
    EXPECT_EQ(gfx::soft(d3d_device)->state().fvf, 0x112u);

    int filled = 0;
    for (auto& row : Texturen)
        for (gfx::Texture* t : row) filled += t != nullptr;
    // One texture for each image in bilder(); the other cells stay null.
    EXPECT_EQ(filled, 16);
    ASSERT_NE(Texturen[3][4], nullptr);
    // The texture keeps all eight bits per channel and gains full alpha, unlike the 16-bit values
    // read from the back buffer.
    EXPECT_EQ(gfx::soft(Texturen[3][4])->argb()[0], 0xFF101010u);  // Bild48
    EXPECT_EQ(gfx::soft(Texturen[6][0])->argb()[0], 0xFFFFFF00u);  // sun
}

// When two images are missing, only one is reported, and not by the lower cell: without
// fireball.bmp and Bild14.bmp the message names 8,0 and not 4,1. The last row lacks four images
// and still succeeds, so those are optional.
TEST_F(SceneTest, MissingImagesFailInTheirOrder) {
    struct Case {
        std::vector<const char*> missing;
        int result;
        const char* log_text;
    } cases[] = {
        {{"Bild4.bmp", "Bild11.bmp"}, 0, "Textur 1,0 konnte nicht geladen werden \n"},
        {{"fireball.bmp", "Bild14.bmp"}, 0, "Textur 8,0 konnte nicht geladen werden \n"},
        {{"Bild11.bmp", "Bild12.bmp"}, 0, "Textur 2,1 konnte nicht geladen werden \n"},
        {{"Bild12.bmp", "Bild14.bmp"}, 0, "Textur 2,2 konnte nicht geladen werden \n"},
        {{"Bild14.bmp"}, 0, "Textur 4,1 konnte nicht geladen werden \n"},
        {{"Bild23.bmp", "Bild30.bmp", "Bild45.bmp", "Bild48.bmp"}, 1, "Szene_init: successful \n"},
    };
    for (const Case& c : cases) {
        std::string missing;
        for (const char* f : c.missing) {
            fs::rename(dir / f, dir / (std::string(f) + ".weg"));
            missing += std::string(f) + " ";
        }
        // The row's own capture sees just this one set-up. The fixture's log_file is remembered
        // here and put back at the end of the row.
        std::FILE* before = log_file;
        LogCapture one;
        EXPECT_EQ(szene(), c.result) << missing;
        EXPECT_EQ(one.text(), c.log_text) << missing;
        // Every load was made: the images that exist are in their cells.
        EXPECT_NE(Texturen[0][0], nullptr) << missing;
        EXPECT_NE(Texturen[7][0], nullptr) << missing;
        // Earlier rows did load Bild30, so a null cell in the last row shows that a new set-up
        // does not keep the old texture.
        EXPECT_EQ(Texturen[3][2] == nullptr,
                  std::find(c.missing.begin(), c.missing.end(), std::string("Bild30.bmp")) !=
                      c.missing.end());
        // The next row expects a complete directory again.
        for (const char* f : c.missing) fs::rename(dir / (std::string(f) + ".weg"), dir / f);
        log_file = before;
    }
}

TEST_F(SceneTest, BrokenImageCountsAsMissing) {
    // The relative name works because the fixture makes the scratch directory the current one. The
    // file opens and starts with BM, so it is the decoding that fails, not the opening.
    std::FILE* f = std::fopen("Bild12.bmp", "wb");
    std::fputs("BM not really a bitmap", f);
    std::fclose(f);
    EXPECT_EQ(szene(), 0);
    EXPECT_EQ(log.text(), "Textur 2,2 konnte nicht geladen werden \n");
}

TEST_F(SceneTest, ViewportFailureLoadsNothing) {
    // The fault stays on until the fixture resets gfx::faults(). Set-up stops at the viewport,
    // before the first texture.
    gfx::faults().get_viewport = true;
    EXPECT_EQ(szene(), 0);
    EXPECT_EQ(log.text(), "D3D_Init: TestSceneInit() GetViewport failed \n");
    EXPECT_EQ(Texturen[0][0], nullptr);
}

TEST_F(SceneTest, ReleaseEmptiesEverythingAndCopesWithNothing) {
    ASSERT_EQ(szene(), 1);
    // Gives the release a text surface to let go of as well.
    d3d_device->get_back_buffer(0, 0, 0, &text_surface);
    D3D_Release();
    EXPECT_EQ(text_surface, nullptr);
    EXPECT_EQ(d3d_device, nullptr);
    EXPECT_EQ(d3d_object, nullptr);
    for (auto& row : Texturen)
        for (gfx::Texture* t : row) EXPECT_EQ(t, nullptr);
    // With every pointer null already, this must do nothing; TearDown makes the same call once
    // more.
    D3D_Release();  // after a failed start-up: nothing there
}

TEST_F(SceneTest, PlayerCoversTheScreenPixelsTheCameraPutsItOn) {
    ASSERT_EQ(szene(), 1);
    objekt(0, player, {0, 0, 5}, 0, 0);
    ASSERT_EQ(Objekte_zeichnen(d3d_device), 1);
    // x 0..1 maps to 512..548.33, z 5..6 to 565.65..601.98; pixel centres
    // at whole numbers inside that are drawn.
    const Flaeche f = flaeche(farbe_von("Bild1.bmp"));
    EXPECT_EQ(f.x0, 512u);
    EXPECT_EQ(f.x1, 548u);
    EXPECT_EQ(f.y0, 566u);
    EXPECT_EQ(f.y1, 601u);
    // 512 to 548 makes 37 columns and 566 to 601 makes 36 rows. A count equal to the box area
    // means the sprite has no holes.
    EXPECT_EQ(f.count, 37 * 36);

    // The pass leaves blending off and the camera set.
    EXPECT_EQ(gfx::soft(d3d_device)->state().alpha_blend, 0u);
    D3DMATRIX view;
    View_Matrix(view, {0, -25, 0}, {0, 0, 0}, {0, 0, -1});
    // A bitwise comparison works because the same arguments to View_Matrix give the same bits.
    EXPECT_EQ(std::memcmp(&view, &gfx::soft(d3d_device)->state().view, sizeof view), 0);
    EXPECT_FALSE(gfx::soft(d3d_device)->in_scene());
}

TEST_F(SceneTest, ObjectsShowTheirCellAndOutOfFieldOnesAreNotDrawn) {
    // Bild30 is an optional image, so the set-up below still succeeds and leaves cell 3,2 empty.
    ASSERT_EQ(fs::remove(dir / "Bild30.bmp"), true);
    ASSERT_EQ(szene(), 1);
    objekt(0, player, {-10, 0, 0}, 0, 0);
    objekt(3, drifter, {-6, 0, 0}, 2, 1);
    objekt(4, drifter, {-3, 0, 0}, 2, 2);
    objekt(7, explosion, {0, 0, 0}, 3, 4);
    objekt(8, explosion, {3, 0, 0}, 3, 2);  // its image is missing: no texture, plain white
    objekt(9, boss, {5, 0, -8}, 5, 0, 6, 4);
    objekt(12, hunter, {-8, 0, 6}, 1, 0).out_of_field = 1;
    objekt(13, hunter, {8, 0, 6}, 99, -3);  // a broken cell: drawn untextured
    ASSERT_EQ(Objekte_zeichnen(d3d_device), 1);

    // Projects a point of the plane y = 0, which lies 25 units from the camera, to a pixel. World
    // z runs down the screen: (0.5, 0.5) gives 512 + 18 and 384 + 18, so pixel (530, 402).
    auto mitte = [](float wx, float wz) {
        return std::pair<uint32_t, uint32_t>{uint32_t(512 + wx * 1.77392f / 25 * 512),
                                             uint32_t(384 + wz * 2.36522f / 25 * 384)};
    };
    auto at = [&](float wx, float wz) {
        auto [x, y] = mitte(wx, wz);
        return px(x, y);
    };
    EXPECT_EQ(at(-9.5f, 0.5f), farbe_von("Bild1.bmp"));
    EXPECT_EQ(at(-5.5f, 0.5f), farbe_von("Bild11.bmp"));
    EXPECT_EQ(at(-2.5f, 0.5f), farbe_von("Bild12.bmp"));
    EXPECT_EQ(at(0.5f, 0.5f), farbe_von("Bild48.bmp"));
    EXPECT_EQ(at(3.5f, 0.5f), 0xFFFF);
    // An object's position is its corner, not its centre: the boss at (5, -8), 6 wide and 4 deep,
    // has its middle at (8, -6).
    EXPECT_EQ(at(8.0f, -6.0f), farbe_von("Bild16.bmp"));
    EXPECT_EQ(at(-7.5f, 6.5f), 0);  // out of field
    EXPECT_EQ(at(8.5f, 6.5f), 0xFFFF);
    // Drawing without a texture is not an error and adds nothing to the log.
    EXPECT_EQ(log.text(), "Szene_init: successful \n");
}

TEST_F(SceneTest, FailedObjectDrawIsLoggedEachTime) {
    ASSERT_EQ(szene(), 1);
    objekt(0, player, {0, 0, 0}, 0, 0);
    objekt(5, hunter, {2, 0, 0}, 1, 0);
    gfx::faults().draw_primitive = true;
    // The pass still returns 1 and goes on to the next object after a failed draw: two objects in
    // two passes make four lines.
    EXPECT_EQ(Objekte_zeichnen(d3d_device), 1);
    EXPECT_EQ(Objekte_zeichnen(d3d_device), 1);
    EXPECT_EQ(log.text(),
              "Szene_init: successful \n"
              "Satz mit X: War wohl nix \nSatz mit X: War wohl nix \n"
              "Satz mit X: War wohl nix \nSatz mit X: War wohl nix \n");
}

TEST_F(SceneTest, NearerSpriteHidesLaterOnesEvenWhereTransparent) {
    // The player's image gets a transparent (black) left half.
    std::vector<uint32_t> halb(16, 0xF80000);
    // Two of the four columns turn black, which the textures treat as transparent.
    for (int y = 0; y < 4; ++y) halb[y * 4] = halb[y * 4 + 1] = 0;
    ASSERT_TRUE(write_bmp24(dir / "Bild1.bmp", 4, 4, halb));
    ASSERT_EQ(szene(), 1);
    // The camera sits at y = -25, so y = -1 is at depth 24, in front of slot 1 at 25. The
    // transparent half still writes depth, which is why slot 1 does not show through it.
    objekt(0, player, {0, -1, 0}, 0, 0);  // nearer, drawn first
    objekt(1, hunter, {0, 0, 0}, 1, 0);   // same place, behind
    objekt(2, drifter, {1.5f, 0, 0}, 2, 0);
    // Equal depth passes the depth test, so the later slot wins.
    objekt(3, hunter, {1.5f, 0, 0}, 1, 0);  // same depth as slot 2: drawn over it
    ASSERT_EQ(Objekte_zeichnen(d3d_device), 1);
    // Slot 0 spans x 0..1 at depth 24: its transparent left half shows black.
    EXPECT_EQ(px(512 + 5, 384 + 10), 0);
    EXPECT_EQ(px(512 + 30, 384 + 10), farbe_von("Bild1.bmp"));
    // One unit is about 36 pixels at depth 25, so 72 pixels is x = 1.98: inside slots 2 and 3,
    // clear of slot 0.
    EXPECT_EQ(px(512 + 72, 384 + 10), farbe_von("Bild4.bmp"));
}

TEST_F(SceneTest, ShotsTurnTheirImageByTheOwnersKind) {
    ASSERT_EQ(szene(), 1);
    objekt(0, player, {0, 0, 12}, 0, 0);
    objekt(1, hunter, {0, 0, -12}, 1, 0);
    // The first value picks laser or rocket and the fourth is the slot of the ship that fired,
    // whose kind decides whether the image is turned.
    Laserschuss vom_spieler{0, 10, 20, 0, {-5, 0, 0}, {0, 0, -1}};
    Laserschuss vom_jaeger{0, 10, 20, 1, {0, 0, 0}, {0, 0, 1}};
    Laserschuss rakete{1, 40, 20, 0, {5, 0, 0}, {0, 0, -1}};
    Laserschuss verwaist{0, 10, 20, 7, {-8, 0, 0}, {0, 0, -1}};  // slot 7 is empty
    // Built from the tail, so that each node can point to one that already exists; the list runs
    // k1, k2, k3, k4.
    Schuss_Knoten k4{&verwaist, nullptr}, k3{&rakete, &k4}, k2{&vom_jaeger, &k3},
        k1{&vom_spieler, &k2};
    shot_list = &k1;
    ASSERT_EQ(Objekte_zeichnen(d3d_device), 1);  // sets the camera; both ships are off screen
    ASSERT_EQ(Schuesse_zeichnen(d3d_device), 1);

    // Samples 6 pixels above and below the middle. A shot is centred on its position and about 22
    // pixels high, so each sample falls well inside its own half.
    auto oben_unten = [&](float wx) {
        const uint32_t x = uint32_t(512 + wx * 1.77392f / 25 * 512);
        return std::pair<uint16_t, uint16_t>{px(x, 384 - 6), px(x, 384 + 6)};
    };
    const uint16_t oben = farbe565(kLaserOben), unten = farbe565(kLaserUnten);
    EXPECT_EQ(oben_unten(-5), std::make_pair(unten, oben));  // the player's: turned
    EXPECT_EQ(oben_unten(0), std::make_pair(oben, unten));
    // A shot whose owner slot is empty is drawn like the hunter's, unturned.
    EXPECT_EQ(oben_unten(-8), std::make_pair(oben, unten));
    // The rocket's image has a single colour, so this proves which image is used, not which way it
    // faces.
    EXPECT_EQ(oben_unten(5), std::make_pair(farbe_von("Bild14.bmp"), farbe_von("Bild14.bmp")));
    // 0.4 x 0.6 units: about 15 x 22 pixels.
    const Flaeche f = flaeche(farbe_von("Bild14.bmp"));
    EXPECT_NEAR(f.x1 - f.x0 + 1, 0.4 * 1.77392 / 25 * 512, 1.0);
    EXPECT_NEAR(f.y1 - f.y0 + 1, 0.6 * 2.36522 / 25 * 384, 1.0);

    EXPECT_EQ(gfx::soft(d3d_device)->state().lighting, 0u);
    // Blending stays on after this pass, whereas Objekte_zeichnen leaves it off.
    EXPECT_EQ(gfx::soft(d3d_device)->state().alpha_blend, 1u);
}

TEST_F(SceneTest, ParticlesFadeAndLeaveTheAlphaOperationModulating) {
    ASSERT_EQ(szene(), 1);
    // No objects exist here; the call is needed for the view matrix.
    Objekte_zeichnen(d3d_device);  // sets the camera
    Partikel& a = Partikelfeld[0];
    a.active = 1;
    a.fade = 1.0f;
    // The unit quad runs from -1 to 1, so a scale of 0.25 makes it 0.5 wide.
    a.scale = {0.25f, 0.25f, 0.25f};
    a.pos = {-5, 0, 0};
    Partikel& b = Partikelfeld[599];
    b = a;
    b.fade = 0.5f;
    b.pos = {5, 0, 0};
    Partikel& c = Partikelfeld[300];
    c = a;
    c.fade = 0.0f;
    c.pos = {0, 0, 0};
    Partikel& inactive = Partikelfeld[200];
    inactive = a;
    // A copy of the fully visible particle, so its spot would turn white if the active flag were
    // ignored.
    inactive.active = 0;
    inactive.pos = {0, 0, 5};
    ASSERT_EQ(Partikel_zeichnen(d3d_device), 1);

    auto at = [&](float wx, float wz) {
        return px(uint32_t(512 + wx * 1.77392f / 25 * 512),
                  uint32_t(384 + wz * 2.36522f / 25 * 384));
    };
    EXPECT_EQ(at(-5, 0), 0xFFFF);
    // Half of white in 5, 6 and 5 bits is 16, 32 and 16, which packs to 0x8410.
    EXPECT_EQ(at(5, 0), 0x8410);  // white at half over black
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(0, 5), 0);
    // A 0.5 x 0.5 square centred on the particle: about 18 x 18 pixels.
    EXPECT_NEAR(flaeche(0xFFFF).count, 18 * 18, 40);
    EXPECT_EQ(gfx::soft(d3d_device)->state().alpha_op, gfx::kTopModulate);
    EXPECT_EQ(gfx::soft(d3d_device)->state().lighting, 1u);
    EXPECT_EQ(gfx::soft(d3d_device)->state().alpha_blend, 1u);
}

TEST_F(SceneTest, UnitQuadIsClockwiseOnScreen) {
    // The columns are x, z, u and v. As z runs down the screen, the first triangle goes top left,
    // top right, bottom left, and the second top right, bottom right, bottom left, both clockwise.
    // Swapping two corners would reverse a triangle.
    const float expected[6][5] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1},
                                  {1, -1, 1, 0},  {1, 1, 1, 1},  {-1, 1, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(unit_quad[i].x, expected[i][0]);
        EXPECT_EQ(unit_quad[i].y, 0.0f);
        EXPECT_EQ(unit_quad[i].z, expected[i][1]);
        EXPECT_EQ(unit_quad[i].u, expected[i][2]);
        EXPECT_EQ(unit_quad[i].v, expected[i][3]);
        EXPECT_EQ(unit_quad[i].nz, -1.0f);
    }
}
