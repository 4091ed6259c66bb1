#!/usr/bin/env node
// Writes tests/ui/data/theme_goldens.json: reference colour schemes, palette tones and HCT
// conversions computed by @material/material-color-utilities 0.4.0 (Apache-2.0), against which
// the theme builder's own HCT code is tested. Run it by hand after changing what the goldens
// cover; the build never runs it and never needs npm:
//
//     node scripts/theme/make_theme_goldens.mjs [output.json]
//
// It installs the package into a temporary folder with npm, so it needs the npm registry.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { register } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const kPackage = '@material/material-color-utilities@0.4.0';
const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const outPath = process.argv[2] ?? join(repoRoot, 'tests', 'ui', 'data', 'theme_goldens.json');

// The package's modules import each other without the ".js" suffix, which Node's ESM loader
// refuses; retry such imports with the suffix.
const hook = `
export async function resolve(specifier, context, next) {
  try {
    return await next(specifier, context);
  } catch (error) {
    if (error?.code === 'ERR_MODULE_NOT_FOUND' && specifier.startsWith('.') && !specifier.endsWith('.js'))
      return next(specifier + '.js', context);
    throw error;
  }
}`;
register('data:text/javascript,' + encodeURIComponent(hook));

const work = mkdtempSync(join(tmpdir(), 'theme-goldens-'));
let m;
try {
  execFileSync('npm', ['install', '--prefix', work, '--no-audit', '--no-fund', '--no-save', kPackage],
               { stdio: 'inherit' });
  m = await import(pathToFileURL(join(work, 'node_modules', '@material', 'material-color-utilities', 'index.js')));
} finally {
  rmSync(work, { recursive: true, force: true });
}

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');
const kWhite = 0xFFFFFFFF;

// The app's scheme: the seed is the primary key colour (secondary and tertiary follow from it
// by the Material 3 core palette rules) and white is the key colour of both neutral palettes.
function palettesFor(seed) {
  return m.CorePalette.fromColors({ primary: seed, neutral: kWhite, neutralVariant: kWhite });
}

const kFixedToneRoles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'background', 'onBackground', 'surface', 'onSurface', 'surfaceVariant', 'onSurfaceVariant',
  'outline', 'outlineVariant', 'shadow', 'scrim', 'inverseSurface', 'inverseOnSurface', 'inversePrimary',
];
// Roles the fixed-tone scheme class lacks; taken from a dynamic scheme over the same palettes
// (contrast 0, where these roles sit at their standard tones).
const kDynamicRoles = [
  'surfaceTint', 'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow',
  'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest',
  'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
];

function scheme(seed, isDark) {
  const core = palettesFor(seed);
  const fixed = isDark ? m.Scheme.darkFromCorePalette(core) : m.Scheme.lightFromCorePalette(core);
  const dynamic = new m.DynamicScheme({
    sourceColorHct: m.Hct.fromInt(seed), variant: m.Variant.TONAL_SPOT, contrastLevel: 0, isDark,
    primaryPalette: core.a1, secondaryPalette: core.a2, tertiaryPalette: core.a3,
    neutralPalette: core.n1, neutralVariantPalette: core.n2, errorPalette: core.error,
  });
  const roles = {};
  for (const role of kFixedToneRoles) roles[role] = hex(fixed[role]);
  // The fixed-tone class gives dark on-error-container tone 80, unlike every other dark
  // on-container role and the Material 3 baseline (90); the app follows the baseline.
  if (isDark) roles.onErrorContainer = hex(dynamic.onErrorContainer);
  for (const role of kDynamicRoles) roles[role] = hex(dynamic[role]);
  return roles;
}

const seeds = [0xFFE64A19, 0xFF1E88E5, 0xFF8C8F91];
const schemes = seeds.map((seed) => ({ seed: hex(seed), light: scheme(seed, false), dark: scheme(seed, true) }));

const toHct = [0xFFE64A19, 0xFF1E88E5, 0xFF8C8F91, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
               0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFF010203, 0xFFFEFDFC]
  .map((argb) => {
    const hct = m.Hct.fromInt(argb);
    return { argb: hex(argb), hue: hct.hue, chroma: hct.chroma, tone: hct.tone };
  });

// A grid over hue, chroma and tone: low chroma stays in gamut, high chroma is clipped to the
// gamut's edge, and the tones include both ends.
const fromHct = [];
for (let hue = 0; hue < 360; hue += 30)
  for (const chroma of [0, 8, 40, 120])
    for (const tone of [0, 1, 25, 50, 75, 99, 100])
      fromHct.push({ hue, chroma, tone, argb: hex(m.Hct.from(hue, chroma, tone).toInt()) });

const paletteOf = (name, palette) => {
  const tones = [];
  for (let tone = 0; tone <= 100; tone++) tones.push(hex(palette.tone(tone)));
  return { name, hue: palette.hue, chroma: palette.chroma, tones };
};
const core = palettesFor(0xFFE64A19);
const palettes = [
  paletteOf('seedPrimary', core.a1),
  paletteOf('seedTertiary', core.a3),
  paletteOf('whiteNeutral', core.n1),
  paletteOf('whiteNeutralVariant', core.n2),
  paletteOf('error', core.error),
  paletteOf('yellow', m.TonalPalette.fromHueAndChroma(110, 60)),
];

const goldens = { generator: 'scripts/theme/make_theme_goldens.mjs', package: kPackage, schemes, toHct, fromHct, palettes };
writeFileSync(outPath, JSON.stringify(goldens, null, 1) + '\n');
console.log('wrote', outPath);
