/*
 * Provides the editor's custom drawing: outlined buttons, combo boxes with their own arrow and
 * text fitting, two rotary knob styles, and button text that falls back to a fitted font. Combo
 * labels and FittedButtonLookAndFeel share fontFitting. Each first tests whether the framework's
 * own horizontal squeeze keeps the text whole, and draws with its own fitted font only when it
 * does not. CustomRoratySlider adds typed value entry: showValueEntry places a text editor over
 * the knob, a global mouse listener closes it on presses elsewhere, and closeValueEntry applies
 * the parsed, range-clamped value.
 */
#include "MyLookAndFeel.h"

#include "ValueReadout.h"

namespace
{
const juce::Colour knobOutline{0x4CFFA500};
const juce::Colour disabledGrey{0x80808080};
const juce::Colour comboBoxFill{0xFF141414};

juce::Colour buttonBaseColour(juce::Button& button, juce::Colour background, bool highlighted, bool down)
{
    // Keyboard focus raises the saturation and a disabled button gets half alpha. A press moves
    // the colour further toward a contrasting one (0.2) than hovering does (0.05).
    auto base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down || highlighted)
        base = base.contrasting(down ? 0.2f : 0.05f);
    return base;
}

bool hasConnectedEdges(const juce::Button& button)
{
    // Any connected side means the button is part of a joined group.
    return button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() ||
           button.isConnectedOnBottom();
}

// The knob's own drawing for sizes too small for a face: a ring and a pointer.
void drawTinyKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float diameter, float angle)
{
    // The path is built around the origin, so the final transform is a plain rotation about the
    // knob's centre followed by a shift to that centre.
    juce::Path ring;
    ring.addEllipse(-0.4f * diameter, -0.4f * diameter, 0.8f * diameter, 0.8f * diameter);
    juce::Path knob;
    juce::PathStrokeType(diameter * 0.1f).createStrokedPath(knob, ring);
    // The pointer runs from the centre straight up (negative y), so angle 0 points up, as in the
    // rotary angle convention.
    knob.addLineSegment(juce::Line<float>(0.0f, 0.0f, 0.0f, -radius), diameter * 0.2f);
    g.fillPath(knob, juce::AffineTransform::rotation(angle).translated(centre));
}
void styleSmallButton(juce::TextButton& button, const juce::String& text, juce::Colour textOff,
                      juce::Colour textOn, juce::Colour fill)
{
    button.setButtonText(text);
    button.setColour(juce::TextButton::textColourOffId, textOff);
    button.setColour(juce::TextButton::textColourOnId, textOn);
    button.setColour(juce::TextButton::buttonColourId, fill);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
}

// Leaves the arrow of a combo box clear.
constexpr int comboArrowWidth = 14;

// The largest font, up to the given height, in which every line is as wide as the area at most. One line
// may reach into the margins above and below, as the framework's own does; more lines share the height.
juce::Font fontFitting(const juce::StringArray& lines, juce::Rectangle<int> area, float largest)
{
    // With several lines, each line gets at most an equal share of the height; e.g. an area 30
    // high with two lines gives min(largest, 15).
    juce::Font font(lines.size() == 1 ? largest
                                      : juce::jmin(largest, (float) area.getHeight() / (float) lines.size()));
    const auto widest = [&]
    {
        float width = 0.0f;
        for (const auto& line : lines)
            width = juce::jmax(width, font.getStringWidthFloat(line));
        return width;
    };
    // Text widths grow in proportion to the height, give or take the rounding of single glyphs.
    if (const float width = widest(); width > (float) area.getWidth())
        font.setHeight(font.getHeight() * (float) area.getWidth() / width);
    // Steps of 0.25 then absorb glyph rounding. The loop stops at height 1, so text that can never
    // fit still gets a font.
    while (widest() > (float) area.getWidth() && font.getHeight() > 1.0f)
        font.setHeight(font.getHeight() - 0.25f);
    return font;
}
} // namespace

void MyLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                         const juce::Colour& backgroundColour,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Joined buttons keep the framework's look; only free-standing ones get the orange outline.
    if (hasConnectedEdges(button))
    {
        LookAndFeel_V4::drawButtonBackground(g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                             shouldDrawButtonAsDown);
        return;
    }

    constexpr float cornerSize = 6.0f;
    // The 0.5 inset puts the 1-pixel outline on pixel centres inside the button.
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(
        buttonBaseColour(button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle(bounds, cornerSize);
    g.setColour(juce::Colours::orange);
    g.drawRoundedRectangle(bounds, cornerSize, 1.0f);
}

juce::Font MyLookAndFeel::getPopupMenuFont()
{
    return juce::Font(12.0f);
}

void MyLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    const float corner =
        box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    g.setColour(comboBoxFill);
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, corner);
    g.setColour(knobOutline);
    g.drawRoundedRectangle(0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, corner, 1.0f);

    // The chevron occupies roughly the rightmost 12 pixels, which comboArrowWidth keeps clear of
    // the label.
    const int cy = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath((float) width - 12.0f, (float) cy - 2.0f);
    arrow.lineTo((float) width - 8.0f, (float) cy + 3.0f);
    arrow.lineTo((float) width - 3.0f, (float) cy - 2.0f);
    g.setColour(myComboBoxColour);
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

juce::Font MyLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font is at most 12 high and shrinks to 0.85 of the box height in short boxes.
    return juce::Font(juce::jmin(12.0f, (float) box.getHeight() * 0.85f));
}

void MyLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label reaches the arrow, for the texts that need the room; its border keeps a text that fits
    // where it always was, 20 from the right.
    label.setBounds(1, 1, box.getWidth() - comboArrowWidth, box.getHeight() - 2);
    // The right border is 5 + 20 − 14 = 11, so the text area ends at width − 24. That is where a
    // label ending 20 from the right with the usual border of 5 would end.
    label.setBorderSize({1, 5, 1, 5 + 20 - comboArrowWidth});
    label.setFont(getComboBoxFont(box));
}

MyLookAndFeel::ComboText MyLookAndFeel::comboText(juce::Label& label)
{
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    const auto text = label.getText().trim();
    // The label's own minimum scale is used, or the framework default when it is unset (0).
    const float squeeze = label.getMinimumHorizontalScale() > 0.0f
                              ? label.getMinimumHorizontalScale()
                              : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    // The framework squeezes a line this far to keep it whole; beyond that it cuts it short.
    juce::GlyphArrangement line;
    line.addLineOfText(label.getFont(), text, 0.0f, 0.0f);
    // If the squeezed line fits, widened is false and drawLabel leaves the drawing to the
    // framework.
    if (line.getBoundingBox(0, -1, true).getWidth() * squeeze < (float) area.getWidth())
        return {area, label.getFont(), false};

    // Squeezed as far, in the largest font that then fits the room up to the arrow.
    const auto wider = area.withRight(label.getWidth() - 1);
    const auto font =
        fontFitting(juce::StringArray(text), wider.withWidth((int) ((float) wider.getWidth() / squeeze)),
                    label.getFont().getHeight());
    // The font is held at no less than smallestComboFont, so very long texts may still overflow
    // and are left to drawFittedText.
    return {wider, font.withHeight(juce::jmax(font.getHeight(), smallestComboFont)), true};
}

void MyLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const bool inBox = dynamic_cast<juce::ComboBox*>(label.getParentComponent()) != nullptr;
    // Only combo box labels that are not being edited are fitted; all other labels take the
    // framework path.
    const auto fitted = inBox && !label.isBeingEdited() ? std::optional(comboText(label)) : std::nullopt;
    if (!fitted.has_value() || !fitted->widened)
    {
        juce::LookAndFeel_V4::drawLabel(g, label);
        return;
    }
    g.setColour(
        label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    g.setFont(fitted->font);
    g.drawFittedText(label.getText(), fitted->area, label.getJustificationType(), 1,
                     label.getMinimumHorizontalScale());
}

void MyLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                     float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The 5-pixel margin and the line width of at most 2 (at most half the radius on tiny knobs)
    // keep the stroke inside the bounds, because the arc is inset by half the line width.
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(5.0f);
    const float radius = juce::jmin(bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const float lineW = juce::jmin(2.0f, radius / 2.0f);
    const float arcRadius = radius - lineW / 2.0f;
    // sliderPos interpolates the angle; e.g. 0.5 between 1.25π and 2.75π gives 2π, pointing
    // straight up.
    const float toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const juce::PathStrokeType stroke(lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc(bounds.getCentreX(), bounds.getCentreY(), arcRadius, arcRadius, 0.0f,
                                rotaryStartAngle, rotaryEndAngle, true);
    g.setColour(juce::Colours::grey);
    g.strokePath(backgroundArc, stroke);

    // The value arc is drawn only when enabled, so a disabled knob shows just the grey track and
    // the pointer.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc(bounds.getCentreX(), bounds.getCentreY(), arcRadius, arcRadius, 0.0f,
                               rotaryStartAngle, toAngle, true);
        g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId));
        g.strokePath(valueArc, stroke);
    }

    const float pointerLength = arcRadius - 1.0f;
    // Subtracting half π turns the up-based, clockwise rotary angle into the x-axis angle that cos
    // and sin use; angle 0 puts the tip straight above the centre.
    const juce::Point<float> tip(
        bounds.getCentreX() + pointerLength * std::cos(toAngle - juce::MathConstants<float>::halfPi),
        bounds.getCentreY() + pointerLength * std::sin(toAngle - juce::MathConstants<float>::halfPi));
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.drawLine({backgroundArc.getBounds().getCentre(), tip}, lineW);
}

juce::Label* MyLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    // The slider's text box font is set to 12 high.
    label->setFont(label->getFont().withHeight(12.0f));
    return label;
}

void ZelLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The integer halves, less a 2-pixel margin, give the radius.
    const float radius = (float) juce::jmin(width / 2, height / 2) - 2.0f;
    const juce::Point<float> centre((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const float rx = centre.x - radius;
    const float ry = centre.y - radius;
    const float rw = radius * 2.0f;
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool hot = enabled && slider.isMouseOverOrDragging();

    const auto colour =
        enabled ? slider.findColour(juce::Slider::thumbColourId).withAlpha(hot ? 1.0f : 0.7f) : disabledGrey;
    g.setColour(colour);

    if (radius <= 0.1f)
    {
        drawTinyKnob(g, centre, radius, rw, angle);
        return;
    }

    juce::Path wedge;
    // The wedge spans 0.1 radian on either side of the value angle. Its inner edge sits at 0.6 of
    // the radius when hot and 0.65 otherwise, so hovering thickens it.
    wedge.addPieSegment(rx, ry, rw, rw, angle - 0.1f, angle + 0.1f, hot ? 0.6f : 0.65f);
    g.fillPath(wedge);

    // The face shows the bare number at all times; the unit readout is the knob's bubble.
    const auto text = slider.juce::Slider::getTextFromValue(slider.getValue());
    g.setColour(juce::Colour(0x40000000));
    // A translucent disc behind the number separates it from the wedge.
    g.fillEllipse(rx, ry, rw, rw);

    // The clamp keeps the font height positive even when the text box height is 0.
    juce::Font font(juce::jlimit(0.1f, 10000.0f, (float) slider.getTextBoxHeight()));
    font.setTypefaceStyle("Regular");
    const int textWidth = (int) std::ceil(font.getStringWidthFloat(text));
    const int t = (int) ((float) width * 0.55f);
    const int u = (int) ((float) height * 0.25f);
    g.setFont(font);
    g.setColour(slider.findColour(juce::Slider::textBoxTextColourId).withAlpha(hot ? 1.0f : 0.7f));
    // The text box is 55% of the width and 25% of the height, centred; e.g. width 40 and textWidth
    // 10 give t = 22 and x = 6 + 9 = 15.
    g.drawText(text, (int) ((float) (t - textWidth) * 0.5f + (float) ((width - t) / 2)), (height - u) / 2,
               textWidth, u, juce::Justification::centred, true);

    juce::Path outline;
    outline.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour(enabled ? slider.findColour(juce::Slider::rotarySliderOutlineColourId) : disabledGrey);
    // A disabled knob gets a 0.3 outline in grey; otherwise the outline is 2.2, or 2.0 while hot.
    g.strokePath(outline, juce::PathStrokeType(!enabled ? 0.3f : (hot ? 2.0f : 2.2f)));
}

//==============================================================================
namespace
{
// The framework's button text: at most 15 high and 0.6 of the button's height, 4 from the top and bottom.
float frameworkButtonFontHeight(const juce::TextButton& button)
{
    return juce::jmin(15.0f, (float) button.getHeight() * 0.6f);
}

int buttonTextIndentY(const juce::TextButton& button)
{
    // The vertical inset is 4, or 30% of the height on buttons shorter than that allows.
    return juce::jmin(4, button.proportionOfHeight(0.3f));
}

// Clear of the rounded corners at mid-height.
constexpr int fittedTextIndentX = 3;

} // namespace

bool FittedButtonLookAndFeel::fitsFrameworkLayout(juce::TextButton& button)
{
    // This mirrors the framework's button text layout. For a 24 × 60 free button, the font is
    // 14.4, fontHeight is 9, cornerSize is 12, each indent is min(9, 2 + 6) = 8, and 44 pixels are
    // left for the squeezed text.
    const juce::Font font(frameworkButtonFontHeight(button));
    const int cornerSize = juce::jmin(button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    // A connected side has smaller corners, so only a quarter of cornerSize is indented there
    // instead of half.
    const int leftIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    // The framework squeezes a line this far to keep it whole; beyond that it breaks it or cuts it short.
    const float squeezed = font.getStringWidthFloat(button.getButtonText().trim()) *
                           juce::Font::getDefaultMinimumHorizontalScaleFactor();
    return squeezed < (float) (button.getWidth() - leftIndent - rightIndent);
}

FittedButtonLookAndFeel::FittedText FittedButtonLookAndFeel::fittedText(juce::TextButton& button)
{
    const auto area = button.getLocalBounds().reduced(fittedTextIndentX, buttonTextIndentY(button));
    const auto text = button.getButtonText().trim();
    const float largest = frameworkButtonFontHeight(button);
    // The single line is the baseline; every split at a space is tried against it.
    FittedText best{area, text, 1, fontFitting(juce::StringArray(text), area, largest)};
    // Two lines only where they read larger than one; never inside a word.
    for (int space = text.indexOfChar(' '); space > 0; space = text.indexOfChar(space + 1, ' '))
    {
        const juce::StringArray lines{text.substring(0, space), text.substring(space + 1)};
        // The comparison is strictly larger, so a tie keeps the single line.
        if (const auto font = fontFitting(lines, area, largest); font.getHeight() > best.font.getHeight())
            best = {area, lines.joinIntoString("\n"), 2, font};
    }
    return best;
}

void FittedButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (fitsFrameworkLayout(button))
    {
        juce::LookAndFeel_V4::drawButtonText(g, button, shouldDrawButtonAsHighlighted,
                                             shouldDrawButtonAsDown);
        return;
    }
    const auto fitted = fittedText(button);
    g.setFont(fitted.font);
    g.setColour(button
                    .findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                        : juce::TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // A horizontal scale of 1.0 draws the fitted font unsqueezed, and numLines lets a two-line
    // result wrap at its newline.
    g.drawFittedText(fitted.lines, fitted.area, juce::Justification::centred, fitted.numLines, 1.0f);
}

//==============================================================================
EditorLooks::EditorLooks()
{
    // Popup menus opened from controls drawn with this look get the custom background.
    controls.setColour(juce::PopupMenu::backgroundColourId, myPopupColour);
    // The knobs' value bubble, in the colours of the combo boxes.
    knobs.setColour(juce::BubbleComponent::backgroundColourId, comboBoxFill);
    knobs.setColour(juce::BubbleComponent::outlineColourId, juce::Colours::orange);
    knobs.setColour(juce::TooltipWindow::textColourId, myComboBoxColour);
}

CustomRoratySlider::CustomRoratySlider()
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // The default range is 0–100 in whole steps.
    setRange(0.0, 100.0, 1.0);
    // The text box stays hidden; its height sets the size of the value text the knob draws.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 50, 11);
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::lightgreen);
    setColour(juce::Slider::thumbColourId, juce::Colours::lightgreen);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::rotarySliderOutlineColourId, knobOutline);
}

void CustomRoratySlider::paint(juce::Graphics& g)
{
    // The knob sweeps 1.5π from 1.25π, so the middle of the range points straight up.
    constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;
    const int width = getWidth();
    const int height = getHeight();
    getLookAndFeel().drawRotarySlider(g, 0, 0, width, height, (float) valueToProportionOfLength(getValue()),
                                      startAngle, endAngle, *this);

    g.setFont(11.0f);
    g.setColour(juce::Colours::white);
    // The caption takes the bottom quarter of the knob, overlapping the face.
    g.drawFittedText(caption, 0, height - height / 4, width, height / 4, juce::Justification::centred, 0,
                     0.0f);
}

CustomRoratySlider::~CustomRoratySlider()
{
    // If the entry is still open when the knob is destroyed, Desktop would otherwise keep pointing
    // at this member listener.
    juce::Desktop::getInstance().removeGlobalMouseListener(&pressElsewhere);
}

void CustomRoratySlider::parentHierarchyChanged()
{
    WithEditorLook::parentHierarchyChanged();
    // The bubble lives in the editor's scaled canvas, so it is clipped by the window rather than by the
    // knob's panel, and grows with the rest of the editor.
    auto* canvas = editorCanvasOf(*this);
    // Without a canvas the value bubble is turned off; with one, it hides 2000 ms after use.
    setPopupDisplayEnabled(canvas != nullptr, canvas != nullptr, canvas, 2000);
}

// The walk climbs until the parent is an AudioProcessorEditor, returning the editor's direct
// child. It returns null if the component itself is that child or no editor is found.
juce::Component* editorCanvasOf(juce::Component& component)
{
    juce::Component* canvas = &component;
    while (canvas->getParentComponent() != nullptr &&
           dynamic_cast<juce::AudioProcessorEditor*>(canvas->getParentComponent()) == nullptr)
        canvas = canvas->getParentComponent();
    return canvas != &component && canvas->getParentComponent() != nullptr ? canvas : nullptr;
}

namespace
{
bool opensValueEntry(const juce::MouseEvent& event)
{
    // A left press with alt or command opens typed entry.
    return event.mods.isLeftButtonDown() && (event.mods.isAltDown() || event.mods.isCommandDown());
}
} // namespace

void CustomRoratySlider::mouseDown(const juce::MouseEvent& event)
{
    // The flag is kept for the whole press, so the drag and release of an entry-opening press
    // never reach Slider and cannot change the value.
    pressOpenedValueEntry = opensValueEntry(event) && isEnabled();
    if (pressOpenedValueEntry)
        showValueEntry();
    else
        Slider::mouseDown(event);
}

void CustomRoratySlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!pressOpenedValueEntry)
        Slider::mouseDrag(event);
}

void CustomRoratySlider::mouseUp(const juce::MouseEvent& event)
{
    if (!pressOpenedValueEntry)
        Slider::mouseUp(event);
}

juce::String CustomRoratySlider::getTextFromValue(double value)
{
    // A negative readoutStem means no custom readout, so the plain slider text is used.
    return readoutStem >= 0 ? formatReadout(readoutStem, value) : Slider::getTextFromValue(value);
}

double CustomRoratySlider::getValueFromText(const juce::String& text)
{
    // Text that does not parse leaves the value where it is instead of jumping to 0.
    return readTypedValue(text).value_or(getValue());
}

void CustomRoratySlider::setReadoutStem(int stem)
{
    readoutStem = stem;
}

std::optional<double> CustomRoratySlider::readTypedValue(const juce::String& text) const
{
    std::optional<double> value;
    if (readoutStem >= 0)
        value = parseReadout(readoutStem, text);
    else if (text.trim().containsAnyOf("0123456789"))
        value = text.trim().getDoubleValue();
    if (!value)
        return std::nullopt;
    // The value is clamped to the range; e.g. 150 typed on 0–100 gives 100.
    return juce::jlimit(getMinimum(), getMaximum(), *value);
}

void CustomRoratySlider::showValueEntry()
{
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    // The box goes into the editor, or into the top-level component when the knob has no editor.
    auto* host = editor != nullptr ? static_cast<juce::Component*>(editor) : getTopLevelComponent();
    // The text editor and its callbacks are created on the first open and reused afterwards.
    if (!valueEntry)
    {
        valueEntry = std::make_unique<juce::TextEditor>();
        valueEntry->setJustification(juce::Justification::centred);
        valueEntry->setSelectAllWhenFocused(true);
        valueEntry->setColour(juce::TextEditor::backgroundColourId, comboBoxFill);
        valueEntry->setColour(juce::TextEditor::textColourId, myComboBoxColour);
        valueEntry->setColour(juce::TextEditor::outlineColourId, juce::Colours::orange);
        valueEntry->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::orange);
        valueEntry->onReturnKey = [this] { closeValueEntry(true); };
        valueEntry->onEscapeKey = [this] { closeValueEntry(false); };
        valueEntry->onFocusLost = [this] { closeValueEntry(true); };
        // The press that opened the box can reach the global listener too, and presses inside the
        // box are editing; only other presses commit and close.
        pressElsewhere.onPress = [this](const juce::MouseEvent& event)
        {
            const bool openingPress = event.eventComponent == this && pressOpenedValueEntry;
            const bool inBox =
                event.eventComponent == valueEntry.get() || valueEntry->isParentOf(event.eventComponent);
            if (!openingPress && !inBox)
                closeValueEntry(true);
        };
    }
    constexpr int minimumWidth = 72, height = 20;
    const auto knobArea = host->getLocalArea(this, getLocalBounds());
    // The box is at least 72 wide and 20 high, centred on the knob and kept inside the host.
    const auto area = juce::Rectangle<int>(juce::jmax(minimumWidth, knobArea.getWidth()), height)
                          .withCentre(knobArea.getCentre())
                          .constrainedWithin(host->getLocalBounds());
    host->addAndMakeVisible(*valueEntry);
    valueEntry->setBounds(area);
    // The text uses the overridden getTextFromValue, so the box shows the readout format.
    valueEntry->setText(getTextFromValue(getValue()), juce::dontSendNotification);
    // The flag is set before focus is taken, so the focus callbacks see the box as open.
    valueEntryOpen = true;
    juce::Desktop::getInstance().addGlobalMouseListener(&pressElsewhere);
    valueEntry->grabKeyboardFocus();
    valueEntry->selectAll();
}

void CustomRoratySlider::closeValueEntry(bool apply)
{
    // Hiding the box takes its focus away, which calls back here.
    if (!valueEntryOpen)
        return;
    // Clearing the flag first makes the focus-lost call triggered by setVisible(false) return at
    // once.
    valueEntryOpen = false;
    juce::Desktop::getInstance().removeGlobalMouseListener(&pressElsewhere);
    // The text is read before the box is hidden.
    const auto typed = readTypedValue(valueEntry->getText());
    valueEntry->setVisible(false);
    if (!apply || !typed)
        return;
    // onTypedValue lets the owner route a typed value elsewhere; otherwise it is set with a
    // synchronous notification.
    if (onTypedValue)
        onTypedValue(*typed);
    else
        setValue(*typed, juce::sendNotificationSync);
}

EditorTooltipWindow::EditorTooltipWindow(juce::Component& editorToServe)
    : juce::TooltipWindow(nullptr, 700), editor(editorToServe)
{
}

juce::String EditorTooltipWindow::getTipFor(juce::Component& component)
{
    // Only components inside this editor get tips; all others get an empty string.
    return editor.isParentOf(&component) ? TooltipWindow::getTipFor(component) : juce::String();
}

void makeOrangeToggle(juce::TextButton& button)
{
    // Clicking toggles the state: orange text when off, black text on an orange fill when on.
    button.setClickingTogglesState(true);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::orange);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    button.setColour(juce::TextButton::buttonColourId, myButtonColour);
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colours::orange);
}

void makePropRandButton(juce::TextButton& button)
{
    // The button gets transparent fill with a white "on" text colour.
    styleSmallButton(button, "Rand", myRandButtonTextColour, juce::Colours::white,
                     juce::Colours::transparentBlack);
    // The look-and-feel draws a button's outline in this colour.
    button.setColour(juce::ComboBox::outlineColourId, randOutlineColor);
}

void makePropModLineButton(juce::TextButton& button)
{
    styleSmallButton(button, "Automation Line", juce::Colours::cadetblue, juce::Colours::black,
                     myButtonColour);
}
